// A Linux system call on x86-64: the syscall instruction inline, in the
// caller itself, so that no return follows the call (docs/benchmarks.md: a
// first return after a system call is slow on kernels that guard the return
// stack). It includes no operating-system header, since the console room's
// users reach it; the call numbers are checked against the system's own in
// console_calls.cpp.
#pragma once

#include <cstdint>

#include "platform/standard_handles.h"

inline constexpr long system_call_read = 0;
inline constexpr long system_call_write = 1;

// One system call with three arguments; the result, or minus the error number.
[[gnu::always_inline]] inline long system_call(long number, system_handle handle, const void* bytes,
                                               std::uint32_t size)
{
    long result;
    asm volatile("syscall"
                 : "=a"(result)
                 : "0"(number), "D"(handle), "S"(bytes), "d"(std::uint64_t{size})
                 : "rcx", "r11", "memory");
    return result;
}
