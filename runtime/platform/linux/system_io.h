// The system reads and writes of the console channels. Handles are file
// descriptors: 0 standard input, 1 standard output, 2 standard error.
#pragma once

#include <cstdint>

struct read_outcome {
    std::uint32_t count = 0; // bytes delivered; 0 is the end of input
    std::uint16_t error = 0; // translated failure, 0 when the read succeeded
};

// One read of up to `size` bytes. A closed writing end (EOF, EPIPE, ECONNRESET)
// is the end of input; any other failure delivers nothing and reports its code.
read_outcome system_read(int handle, std::uint8_t* buffer, std::uint32_t size);

// One write of `size` bytes; returns the count written, or -1 when it failed.
std::int64_t system_write(int handle, const std::uint8_t* bytes, std::uint32_t size);

// errno to I/O result.
std::uint16_t translate_system_error(int error_number);

// A write into a closed pipe then fails with EPIPE instead of killing the process.
void ignore_broken_pipe_signal();
