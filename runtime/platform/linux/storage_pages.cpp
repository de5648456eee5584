// Storage on Linux: anonymous private mappings, whose pages the kernel gives
// zero-filled on first touch; the capacity within the limits that
// memory_limits.cpp reads.
#include "platform/storage_pages.h"

#include <cstdint>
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

// The system backs with a large page only a whole aligned one inside a
// mapping: the mapping is made a large page longer, then cut to start on a
// boundary. The advice covers exactly the storage.
void* obtain_large_pages(std::size_t bytes)
{
    const std::size_t large = large_page_size();
    const std::size_t page = storage_page_size();
    // No machine maps this much; from here on the sums below could wrap.
    if (bytes > SIZE_MAX / 2) return nullptr;
    const std::size_t length = (bytes + page - 1) / page * page;
    void* mapped =
        mmap(nullptr, length + large, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto first = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (first + large - 1) & ~std::uintptr_t{large - 1};
    const std::size_t head = start - first;
    if (head != 0) munmap(mapped, head);
    munmap(reinterpret_cast<void*>(start + length), large - head); // never empty
    void* storage = reinterpret_cast<void*>(start);
    madvise(storage, length, MADV_HUGEPAGE);
    return storage;
}

// A page-table page's worth of pages: 2 MiB with 4 KiB pages.
std::size_t large_page_size()
{
    const std::size_t page = storage_page_size();
    return page * (page / sizeof(std::uint64_t));
}

void release_pages(void* storage, std::size_t bytes)
{
    munmap(storage, bytes);
}

std::size_t storage_page_size()
{
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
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
