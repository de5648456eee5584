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

inline std::int64_t system_write(system_handle handle, const std::uint8_t* bytes,
                                 std::uint32_t size)
{
    const long result = system_call(system_call_write, handle, bytes, size);
    if (result >= 0) [[likely]]
        return result;
    return system_write_after_failure(handle, bytes, size, result);
}
