// Storage pages on Windows: committed virtual memory, zero-filled by the
// system; the commit limit (physical memory and page files) bounds it.
#include "platform/storage_pages.h"

#include <windows.h>

#include <cstdint>

void* obtain_zeroed_pages(std::size_t bytes)
{
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// Large pages need a privilege that a program is not given: none here.
void* obtain_large_pages(std::size_t bytes)
{
    return obtain_zeroed_pages(bytes);
}

std::size_t large_page_size()
{
    return SIZE_MAX;
}

void release_pages(void* storage, std::size_t)
{
    if (storage != nullptr) VirtualFree(storage, 0, MEM_RELEASE);
}

// Each reservation takes whole units of the allocation granularity (64 KiB):
// smaller requests are cheaper from the heap.
std::size_t storage_page_size()
{
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return system.dwAllocationGranularity;
}

// Windows commits strictly: what the commit limit has left. When that cannot
// be read, nothing is refused here and the allocator has the last word.
std::uint64_t storage_capacity()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return UINT64_MAX;
    return status.ullAvailPageFile;
}

// A pipe's buffer is the system's own pool, not the process's commit.
std::uint64_t standard_buffers_charge()
{
    return 0;
}

// Committed in pages of the system (the reservation's 64 KiB granule is
// address space, not commit).
std::uint64_t zeroed_pages_cost(std::uint64_t bytes)
{
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const std::uint64_t page = system.dwPageSize;
    return (bytes + page - 1) / page * page;
}

// The system heap's blocks: the request in 16-byte steps and a 16-byte header.
std::uint64_t heap_block_cost(std::uint64_t bytes)
{
    return (bytes + 15) / 16 * 16 + 16;
}
