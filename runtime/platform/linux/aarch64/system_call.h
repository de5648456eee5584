// A Linux system call on aarch64: svc #0 inline, in the caller itself, the
// call's number in x8, its arguments in x0 to x2 and its result in x0. It
// includes no operating-system header, since the console room's users reach
// it; the call numbers are checked against the system's own in
// console_calls.cpp.
#pragma once

#include <cstdint>

#include "platform/standard_handles.h"

inline constexpr long system_call_read = 63;
inline constexpr long system_call_write = 64;

// One system call with three arguments; the result, or minus the error number.
[[gnu::always_inline]] inline long system_call(long number, system_handle handle, const void* bytes,
                                               std::uint32_t size)
{
    register long call asm("x8") = number;
    register long first asm("x0") = static_cast<long>(handle);
    register const void* second asm("x1") = bytes;
    register std::uint64_t third asm("x2") = size;
    asm volatile("svc #0" : "+r"(first) : "r"(call), "r"(second), "r"(third) : "memory");
    return first;
}
