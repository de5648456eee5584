// Whether the system has mapped any page of a stretch of storage: the tests'
// view of which storage sizing left untouched, from /proc/self/pagemap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

// True when no page of these `bytes` was ever touched (none is mapped, not
// even the shared zero page, nor in swap); false when one was, or when the
// system cannot tell.
inline bool pages_never_touched(const void* storage, std::size_t bytes)
{
    // One 64-bit entry per page of the address space: bit 63 when a page
    // (the shared zero page too) is mapped, bit 62 when it is in swap.
    constexpr std::uint64_t present_or_swapped = std::uint64_t{3} << 62;
    static int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0 || bytes == 0) return false;
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(storage) / page;
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(storage) + bytes - 1) / page;
    std::uint64_t entries[512];
    for (std::uintptr_t at = first; at <= last;) {
        const std::size_t wanted = last - at + 1 < 512 ? last - at + 1 : 512;
        const ssize_t got = pread(pagemap, entries, wanted * sizeof entries[0],
                                  static_cast<off_t>(at * sizeof entries[0]));
        if (got != static_cast<ssize_t>(wanted * sizeof entries[0])) return false;
        for (std::size_t i = 0; i < wanted; ++i)
            if ((entries[i] & present_or_swapped) != 0) return false;
        at += wanted;
    }
    return true;
}
