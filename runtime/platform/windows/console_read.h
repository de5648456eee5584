// One read of a standard handle on Windows, on the system calls it is given:
// console_calls.cpp gives it ReadFile and its neighbours, the tests their own.
#pragma once

#include <cstdint>

#include "platform/console_calls.h"

// A console read cut by Ctrl+C delivers no bytes (ReadFile reports success,
// ReadConsole ERROR_OPERATION_ABORTED), and Windows' default action ends the
// process a moment later from a thread of its own. A zero-byte console read
// waits this long, once, before it is taken as the end of input, so that an
// interrupt ends the process without a report.
inline constexpr std::uint32_t interrupt_grace_milliseconds = 500;

struct read_calls {
    // ReadFile: true when it succeeded, with the bytes delivered in *count.
    bool (*read)(system_handle handle, std::uint8_t* buffer, std::uint32_t size,
                 std::uint32_t* count);
    // GetLastError after a failed read.
    std::uint32_t (*last_error)();
    // Whether the handle is a console's (GetConsoleMode succeeds on it).
    bool (*is_console)(system_handle handle);
    // Sleep.
    void (*wait)(std::uint32_t milliseconds);
};

// ReadFile, GetLastError, GetConsoleMode and Sleep: what system_read reads with.
extern const read_calls system_read_calls;

// One read of up to `size` bytes through `calls`: the bytes delivered, the
// end of input (no bytes, or a broken pipe), or a translated failure.
read_outcome read_through(const read_calls& calls, system_handle handle, std::uint8_t* buffer,
                          std::uint32_t size);
