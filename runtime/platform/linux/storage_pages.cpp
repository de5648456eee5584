// Storage on Linux: anonymous private mappings, whose pages the kernel gives
// zero-filled on first touch; the capacity from sysinfo, or from the commit
// accounting of /proc/meminfo when overcommit is strict, and from the
// process's memory control groups.
#include "platform/storage_pages.h"

#include <fcntl.h>
#include <initializer_list>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "platform/linux/memory_limits.h"
#include "platform/linux/system_files.h"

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

std::uint64_t commit_room(const char* root, std::uint64_t heap_free)
{
    char mode[16];
    if (!read_small_file(root, "/proc/sys/vm/overcommit_memory", mode, sizeof mode) ||
        mode[0] != '2')
        return UINT64_MAX;
    static char meminfo[8192]; // outside the stack, which may be small at start-up
    if (!read_small_file(root, "/proc/meminfo", meminfo, sizeof meminfo)) return UINT64_MAX;
    // Both in kB.
    const std::uint64_t limit = field_value(meminfo, "CommitLimit:");
    const std::uint64_t committed = field_value(meminfo, "Committed_AS:");
    return (limit > committed ? (limit - committed) * 1024 : 0) + heap_free;
}

const memory_groups& process_memory_groups()
{
    static memory_groups groups;
    static bool searched = false;
    if (!searched) find_group_folders("", groups.v1, groups.v2);
    searched = true;
    return groups;
}

std::uint64_t storage_capacity_below(const char* root, const memory_groups& groups)
{
    struct sysinfo machine {};
    const bool known = sysinfo(&machine) == 0;
    const std::uint64_t unit = machine.mem_unit == 0 ? 1 : machine.mem_unit;
    const std::uint64_t swap = known ? machine.totalswap * unit : 0;
    // What the heap holds free needs no new commit (glibc counts its top too).
    std::uint64_t capacity = commit_room(root, mallinfo2().fordblks);
    // Unknown: the system decides alone.
    if (capacity == UINT64_MAX && known)
        capacity = (static_cast<std::uint64_t>(machine.totalram) + machine.totalswap) * unit;
    const std::uint64_t group_room = memory_group_room(groups, swap);
    return group_room < capacity ? group_room : capacity;
}

std::uint64_t storage_capacity()
{
    return storage_capacity_below("", process_memory_groups());
}

std::uint64_t standard_buffers_charge()
{
    // A memory group pays for the pages of a pipe that its processes write
    // into, up to the pipe's size; F_GETPIPE_SZ fails for all but a pipe.
    std::uint64_t charge = 0;
    for (const int descriptor : {0, 1}) {
        const int size = fcntl(descriptor, F_GETPIPE_SZ);
        if (size > 0) charge += static_cast<std::uint64_t>(size);
    }
    return charge;
}

std::uint64_t zeroed_pages_cost(std::uint64_t bytes)
{
    const std::uint64_t page = storage_page_size();
    return (bytes + page - 1) / page * page;
}

// glibc's blocks: the request and an 8-byte header, in 16-byte steps, at
// least 32 bytes.
std::uint64_t heap_block_cost(std::uint64_t bytes)
{
    const std::uint64_t block = (bytes + 8 + 15) / 16 * 16;
    return block < 32 ? 32 : block;
}
