#include "frame/storage.h"

#include <cstdlib>

#include "frame/run_time_error.h"

namespace {

// An address inside the routine that calls this one.
__attribute__((noinline)) std::uintptr_t code_address_here()
{
    return RETURN_ADDRESS();
}

} // namespace

__attribute__((noinline)) void* obtain_storage(std::int32_t count, std::size_t element_size)
{
    // A 32-bit count times a small element size cannot overflow 64 bits.
    void* storage = std::calloc(static_cast<std::size_t>(count), element_size);
    if (storage == nullptr) stop_with_error(203, code_address_here(), CALLER_FRAME());
    return storage;
}

void release_storage(void* storage)
{
    std::free(storage);
}
