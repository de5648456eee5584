// The reads and writes of one program run, as the replay tool makes them
// again: runs of equal system calls in their order.
#pragma once

#include <cstdint>

struct io_call_run {
    std::uint8_t is_write;   // 0: read, 1: write
    std::uint8_t descriptor; // 0 for reads; 1 or 2 for writes
    std::uint16_t unused = 0;
    std::uint32_t byte_count;  // bytes asked for
    std::uint32_t repetitions; // consecutive calls alike
};

// The environment variable that names the replay tool's trace file.
inline constexpr const char* io_trace_variable = "IO_REPLAY_TRACE";
