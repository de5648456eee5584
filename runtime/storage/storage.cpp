#include "storage/storage.h"

#include <cstdlib>

#include "failure/run_time_error.h"
#include "platform/storage_pages.h"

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

// A block with its share of the page tables that map it once it is touched:
// an 8-byte entry a page (x86-64's tables), which the system takes from the
// process's memory too (a memory group counts them). Rounded up, in
// proportion to the bytes for a heap block that shares its page; whole
// pages and the rest apart, so that no product passes 64 bits.
std::uint64_t with_page_tables(std::uint64_t block)
{
    const std::uint64_t page = storage_page_size();
    return block + block / page * 8 + (block % page * 8 + page - 1) / page;
}

// Beyond this no cost is computed: no machine holds it.
constexpr std::uint64_t largest_costed = std::uint64_t{1} << 63;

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
    if (bytes >= largest_costed) return UINT64_MAX;
    return with_page_tables(from_pages(bytes) ? zeroed_pages_cost(bytes) : heap_block_cost(bytes));
}

bool rows_storage_shared(std::size_t row_bytes)
{
    return from_pages(row_bytes);
}

void* try_obtain_rows_storage(std::size_t bytes)
{
    return obtain_zeroed_pages(bytes);
}

void release_rows_storage(void* storage, std::size_t bytes)
{
    release_pages(storage, bytes);
}

void release_storage(void* storage, std::int32_t count, std::size_t element_size)
{
    const std::size_t bytes = static_cast<std::size_t>(count) * element_size;
    if (from_pages(bytes))
        release_pages(storage, bytes);
    else
        std::free(storage);
}

std::uint64_t storage_room(std::uint64_t pending)
{
    const std::uint64_t capacity = storage_capacity();
    // No wrap: a pipe's size is an int.
    const std::uint64_t reserve = system_reserve + standard_buffers_charge();
    const std::uint64_t held = pending > UINT64_MAX - reserve ? UINT64_MAX : pending + reserve;
    return capacity > held ? capacity - held : 0;
}

// No machine holds 2^62 bytes: from there on the sums below could wrap.
constexpr std::size_t max_working_bytes = std::size_t{1} << 62;

namespace {

// Working storage of a large page or more is mapped on large pages: a
// routine that needs that much streams through it.
bool on_large_pages(std::size_t bytes)
{
    return bytes >= large_page_size();
}

} // namespace

std::uint64_t working_storage_cost(std::size_t bytes)
{
    if (bytes >= max_working_bytes) return UINT64_MAX;
    if (on_large_pages(bytes)) return with_page_tables(zeroed_pages_cost(bytes));
    // The heap's block, with room to align the start; one of a page or more
    // may be mapped on its own, in whole pages.
    const std::uint64_t block = heap_block_cost(std::uint64_t{bytes} + working_storage_alignment);
    return with_page_tables(block >= storage_page_size() ? zeroed_pages_cost(block) : block);
}

void* try_obtain_working_storage(std::size_t bytes, std::uint64_t room)
{
    if (bytes >= max_working_bytes || working_storage_cost(bytes) > room) return nullptr;
    if (on_large_pages(bytes)) return obtain_large_pages(bytes);
    // The start is moved up to the next boundary past the block's own start
    // (the heap's blocks are 16-byte aligned, so 16 to 64 bytes in), and the
    // block's address kept just below it.
    void* block = std::malloc(bytes + working_storage_alignment);
    if (block == nullptr) return nullptr;
    const std::uintptr_t start =
        (reinterpret_cast<std::uintptr_t>(block) + working_storage_alignment) &
        ~std::uintptr_t{working_storage_alignment - 1};
    reinterpret_cast<void**>(start)[-1] = block;
    return reinterpret_cast<void*>(start);
}

void release_working_storage(void* storage, std::size_t bytes)
{
    if (on_large_pages(bytes))
        release_pages(storage, bytes);
    else
        std::free(static_cast<void**>(storage)[-1]);
}

__attribute__((noinline)) void storage_exhausted()
{
    stop_with_error(203, code_address_here(), CALLER_FRAME());
}
