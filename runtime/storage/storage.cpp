#include "storage/storage.h"

#include <cstdlib>

#include "failure/run_time_error.h"
#include "platform/platform.h"

namespace {

// An address inside the routine that calls this one.
__attribute__((noinline)) std::uintptr_t code_address_here()
{
    return RETURN_ADDRESS();
}

bool from_pages(std::size_t bytes)
{
    return bytes >= storage_page_size();
}

} // namespace

__attribute__((noinline)) void* obtain_storage(std::int32_t count, std::size_t element_size)
{
    // A 32-bit count times a small element size cannot overflow 64 bits.
    const std::size_t bytes = static_cast<std::size_t>(count) * element_size;
    void* storage = from_pages(bytes) ? obtain_zeroed_pages(bytes) : std::calloc(bytes, 1);
    if (storage == nullptr) stop_with_error(203, code_address_here(), CALLER_FRAME());
    return storage;
}

std::uint64_t storage_cost(std::uint64_t bytes)
{
    return from_pages(bytes) ? zeroed_pages_cost(bytes) : heap_block_cost(bytes);
}

void release_storage(void* storage, std::int32_t count, std::size_t element_size)
{
    const std::size_t bytes = static_cast<std::size_t>(count) * element_size;
    if (from_pages(bytes))
        release_pages(storage, bytes);
    else
        std::free(storage);
}

bool storage_never_touched(const void* part, std::size_t part_bytes, std::size_t block_bytes)
{
    return from_pages(block_bytes) && pages_never_touched(part, part_bytes);
}

__attribute__((noinline)) void storage_exhausted()
{
    stop_with_error(203, code_address_here(), CALLER_FRAME());
}
