// The storage of sequences and matrices, and their size-setting checks.
#include <cstdlib>
#include <new>

#include "frame/dynamic_array.h"
#include "frame/run_time_error.h"

namespace {

// An address inside the routine that calls this one.
__attribute__((noinline)) std::uintptr_t code_address_here()
{
    return RETURN_ADDRESS();
}

// Zeroed storage for `count` elements. When the platform cannot give it,
// run-time error 203 is reported at an address inside this allocator, and the
// callers are taken from the frame of the size-setting operation that asked.
__attribute__((noinline)) void* obtain_storage(std::int32_t count, std::size_t element_size)
{
    // A 32-bit count times a small element size cannot overflow 64 bits.
    void* storage = std::calloc(static_cast<std::size_t>(count), element_size);
    if (storage == nullptr) stop_with_error(203, code_address_here(), CALLER_FRAME());
    return storage;
}

} // namespace

void release_storage(void* storage)
{
    std::free(storage);
}

__attribute__((noinline)) void set_length(real_sequence& sequence, std::int32_t length)
{
    if (length < 0) stop_with_error(201, RETURN_ADDRESS(), CALLER_FRAME());
    sequence.release();
    if (length == 0) return;
    sequence.elements_ = static_cast<double*>(obtain_storage(length, sizeof(double)));
    sequence.length_ = length;
}

__attribute__((noinline)) void set_length(real_matrix& matrix, std::int32_t rows,
                                          std::int32_t columns)
{
    if (rows < 0) stop_with_error(201, RETURN_ADDRESS(), CALLER_FRAME());
    matrix.release();
    if (rows == 0) return;
    auto* row_storage = static_cast<real_sequence*>(obtain_storage(rows, sizeof(real_sequence)));
    for (std::int32_t i = 0; i < rows; ++i) new (&row_storage[i]) real_sequence();
    matrix.elements_ = row_storage;
    matrix.length_ = rows;
    // A negative column count stops at row 0, reported inside this routine.
    for (std::int32_t i = 0; i < rows; ++i) set_length(matrix.elements_[i], columns);
}
