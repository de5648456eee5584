// Storage pages on Windows: committed virtual memory, zero-filled by the
// system; the commit limit (physical memory and page files) bounds it.
#include "platform/platform.h"

#include <windows.h>

void* obtain_zeroed_pages(std::size_t bytes)
{
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void release_pages(void* storage, std::size_t)
{
    if (storage != nullptr) VirtualFree(storage, 0, MEM_RELEASE);
}

std::uint64_t storage_capacity()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return 0;
    return status.ullTotalPageFile;
}
