// The console's read and write on Linux, inline: the processor's system call
// (system_call.h of its folder) stands in the caller itself. Included through
// platform/console_calls.h by the console room, whose header the programs
// include, so it includes no operating-system header.
#pragma once

#include "system_call.h"

// What follows a failed call, out of line: the retries after an interruption
// or a busy non-blocking handle, and the translation of the error.
read_outcome system_read_after_failure(system_handle handle, std::uint8_t* buffer,
                                       std::uint32_t size, long failure);
std::int64_t system_write_after_failure(system_handle handle, const std::uint8_t* bytes,
                                        std::uint32_t size, long failure);

inline read_outcome system_read(system_handle handle, std::uint8_t* buffer, std::uint32_t size)
{
    const long result = system_call(system_call_read, handle, buffer, size);
    if (result >= 0) [[likely]]
        return {static_cast<std::uint32_t>(result), 0};
    return system_read_after_failure(handle, buffer, size, result);
}

// Output to a regular file stays in the system's file cache, whose pages and
// whose records of pages already dropped (a node for every 64 pages of the
// file) the kernel charges to the process's memory group. A group that the
// process's storage fills cannot always reclaim them in time (cgroup v1 does
// not write a dirty page back to reclaim it). So every writeback_interval
// bytes written, start_writeback (out of line) asks the system to write back
// what a regular file received since the last time, and to drop from its
// cache what it received before that, as a copy that does not keep its
// output cached would; other handles are left alone. The writes are counted
// (count_write, out of line) only when standard output or error is a
// regular file, which the process's start notes (note_file_outputs): a write
// to a pipe or a terminal pays one test.
inline constexpr std::uint32_t writeback_interval = 256 << 10;
extern bool writes_counted; // owned by console_calls.cpp
void note_file_outputs();
void count_write(system_handle handle, std::uint64_t bytes);

inline std::int64_t system_write(system_handle handle, const std::uint8_t* bytes,
                                 std::uint32_t size)
{
    const long result = system_call(system_call_write, handle, bytes, size);
    if (result >= 0) [[likely]] {
        if (writes_counted) [[unlikely]]
            count_write(handle, static_cast<std::uint64_t>(result));
        return result;
    }
    return system_write_after_failure(handle, bytes, size, result);
}
