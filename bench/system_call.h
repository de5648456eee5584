// A Linux x86-64 system call made by the system call instruction in the
// caller's own code, as the programs make theirs (through the C library's
// wrappers each call would be followed by a return of its own).
#pragma once

#include <cstdint>

[[gnu::always_inline]] inline long system_call(long number, long descriptor, const void* bytes,
                                               std::uint64_t count)
{
    long result;
    asm volatile("syscall"
                 : "=a"(result)
                 : "0"(number), "D"(descriptor), "S"(bytes), "d"(count)
                 : "rcx", "r11", "memory");
    return result;
}
