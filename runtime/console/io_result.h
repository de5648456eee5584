// The I/O result, which the console operations set and check_io_result
// tests and clears: 0 for success, else the run-time error number of the
// last failed console operation. Per thread, defined in io_result.cpp.
#pragma once

#include <cstdint>

extern constinit thread_local std::uint16_t io_result;
