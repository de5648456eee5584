// Storage on Linux: anonymous private mappings, whose pages the kernel gives
// zero-filled on first touch; which of them were touched, from
// /proc/self/pagemap; the capacity from sysinfo, or from the commit
// accounting of /proc/meminfo when overcommit is strict.
#include "platform/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {

// The whole of a small system file into `buffer` as text; false when it
// cannot be read. No heap: this runs when storage may be short.
bool read_small_file(const char* path, char* buffer, std::size_t size)
{
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    std::size_t filled = 0;
    while (filled + 1 < size) {
        const ssize_t n = read(descriptor, buffer + filled, size - 1 - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        filled += static_cast<std::size_t>(n);
    }
    close(descriptor);
    buffer[filled] = 0;
    return filled > 0;
}

// The number after `key` at the start of a line of `text` (0 when absent).
std::uint64_t field_value(const char* text, const char* key)
{
    for (const char* line = text; *line != 0;) {
        const char* k = key;
        const char* p = line;
        while (*k != 0 && *p == *k) ++k, ++p;
        if (*k == 0) {
            while (*p == ' ' || *p == '\t') ++p;
            std::uint64_t value = 0;
            while (*p >= '0' && *p <= '9') value = value * 10 + static_cast<unsigned>(*p++ - '0');
            return value;
        }
        while (*line != 0 && *line != '\n') ++line;
        if (*line == '\n') ++line;
    }
    return 0;
}

// vm.overcommit_memory = 2: no mapping is granted beyond the commit limit.
bool strict_overcommit()
{
    char mode[16];
    return read_small_file("/proc/sys/vm/overcommit_memory", mode, sizeof mode) && mode[0] == '2';
}

} // namespace

void* obtain_zeroed_pages(std::size_t bytes)
{
    void* storage =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return storage == MAP_FAILED ? nullptr : storage;
}

void release_pages(void* storage, std::size_t bytes)
{
    munmap(storage, bytes);
}

std::size_t storage_page_size()
{
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

bool pages_never_touched(const void* storage, std::size_t bytes)
{
    // One 64-bit entry per page of the address space: bit 63 when a page
    // (the shared zero page too) is mapped, bit 62 when it is in swap.
    constexpr std::uint64_t present_or_swapped = std::uint64_t{3} << 62;
    static int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0 || bytes == 0) return false;
    const std::uintptr_t page = storage_page_size();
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

std::uint64_t storage_capacity()
{
    if (strict_overcommit()) {
        char meminfo[8192];
        if (read_small_file("/proc/meminfo", meminfo, sizeof meminfo)) {
            // Both in kB.
            const std::uint64_t limit = field_value(meminfo, "CommitLimit:");
            const std::uint64_t committed = field_value(meminfo, "Committed_AS:");
            return limit > committed ? (limit - committed) * 1024 : 0;
        }
    }
    struct sysinfo machine {};
    if (sysinfo(&machine) != 0) return UINT64_MAX; // unknown: the system decides alone
    const std::uint64_t unit = machine.mem_unit == 0 ? 1 : machine.mem_unit;
    return (static_cast<std::uint64_t>(machine.totalram) + machine.totalswap) * unit;
}
