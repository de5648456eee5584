// The console's reads and writes, which only the console room includes (the
// layout check holds this), since on Linux it brings the system call
// instruction inline into its callers. The promises, whatever the system: one
// call is one system read or write (a write may be followed, every so many
// bytes, by a request about the file cache, never by another write); a read
// never delivers more than asked; the end of input is a count of 0; failures
// come back as run-time error numbers, never as signals or exceptions.
#pragma once

#include <cstdint>

#include "platform/standard_handles.h"

struct read_outcome {
    std::uint32_t count = 0; // bytes delivered; 0 is the end of input
    std::uint16_t error = 0; // translated failure, 0 when the read succeeded
};

// system_read(handle, buffer, size): one read of up to `size` bytes. A closed
// writing end is the end of input; any other failure delivers nothing and
// reports its run-time error number.
// system_write(handle, bytes, size): one write of `size` bytes; returns the
// count written, or -1 when it failed.
// Both are declared, or defined inline, by the system's own
// system_console_calls.h, which includes no operating-system header.
#include "system_console_calls.h"
