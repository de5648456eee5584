// The console's read and write on Linux x86-64, inline: the system call
// instruction stands in the caller itself. On kernels that guard the return
// stack against speculation, the first return after a system call is slow
// (how slow depends on the processor and the kernel: about 12 ns, a twentieth
// of a 256-byte write to /dev/null, on the machine the benchmarks last ran
// on), and a write per write statement pays it every time; inline, there is
// no such return. Included through platform/console_calls.h by the
// console room, whose header the programs include, so it includes no
// operating-system header: the call numbers are checked against
// the system's own in console_calls.cpp.
#pragma once

#if !defined(__x86_64__)
#error "the Linux platform room is written for x86-64"
#endif

inline constexpr long system_call_read = 0;
inline constexpr long system_call_write = 1;

// One system call with three arguments; the result, or minus the error number.
inline long system_call(long number, system_handle handle, const void* bytes, std::uint32_t size)
{
    long result;
    asm volatile("syscall"
                 : "=a"(result)
                 : "0"(number), "D"(handle), "S"(bytes), "d"(std::uint64_t{size})
                 : "rcx", "r11", "memory");
    return result;
}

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
// output cached would; other handles are left alone.
inline constexpr std::uint32_t writeback_interval = 256 << 10;
extern std::uint32_t bytes_before_writeback; // owned by console_calls.cpp
void start_writeback(system_handle handle);

inline std::int64_t system_write(system_handle handle, const std::uint8_t* bytes,
                                 std::uint32_t size)
{
    const long result = system_call(system_call_write, handle, bytes, size);
    if (result >= 0) [[likely]] {
        if (static_cast<std::uint64_t>(result) >= bytes_before_writeback) [[unlikely]]
            start_writeback(handle);
        else
            bytes_before_writeback -= static_cast<std::uint32_t>(result);
        return result;
    }
    return system_write_after_failure(handle, bytes, size, result);
}
