// Giving sequences and matrices their sizes, with the size checks.
#include <new>

#include "frame/dynamic_array.h"
#include "frame/run_time_error.h"
#include "frame/storage.h"

// Kept out of line because RETURN_ADDRESS and CALLER_FRAME read this routine's own frame; inlined,
// error 201 would be reported one caller too far out.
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
    // Rows are all constructed before the matrix takes the storage, because set_length calls
    // release on each one, and a stop raised as an exception partway must leave the later rows as
    // valid objects.
    for (std::int32_t i = 0; i < rows; ++i) new (&row_storage[i]) real_sequence();
    matrix.elements_ = row_storage;
    matrix.length_ = rows;
    // A negative column count stops at row 0, reported inside this routine.
    for (std::int32_t i = 0; i < rows; ++i) set_length(matrix.elements_[i], columns);
}
