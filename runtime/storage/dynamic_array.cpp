// Giving sequences and matrices their sizes, with the size checks.
#include <type_traits>

#include "failure/run_time_error.h"
#include "storage/dynamic_array.h"
#include "storage/storage.h"

// The bytes of an empty row are all zero (a null pointer and a length of 0),
// so a table of rows in zeroed storage holds empty rows as it comes: sizing
// writes no row that is to stay empty, and its pages stay untouched.
static_assert(std::is_standard_layout_v<real_sequence>);
// A row is an entry of 16 bytes in its matrix's table (storage_fits).
static_assert(sizeof(real_sequence) == 16);

bool storage_fits(std::int32_t length, std::uint64_t capacity)
{
    return length <= 0 ||
           storage_cost(static_cast<std::uint64_t>(length) * sizeof(double)) <= capacity;
}

bool storage_fits(std::int32_t rows, std::int32_t columns, std::uint64_t capacity)
{
    if (rows <= 0) return true;
    const std::uint64_t table =
        storage_cost(static_cast<std::uint64_t>(rows) * sizeof(real_sequence));
    if (table > capacity) return false;
    if (columns <= 0) return true;
    const std::uint64_t room = capacity - table;
    const std::uint64_t row_bytes = static_cast<std::uint64_t>(columns) * sizeof(double);
    // rows × a row could pass 64 bits; the quotient cannot.
    const std::uint64_t room_a_row = room / static_cast<std::uint64_t>(rows);
    if (!rows_storage_shared(row_bytes)) return storage_cost(row_bytes) <= room_a_row;
    // One block for all the rows: within the room, so its size is in 64 bits.
    return row_bytes <= room_a_row &&
           storage_cost(row_bytes * static_cast<std::uint64_t>(rows)) <= room;
}

std::uint64_t matrix_rows_cost(std::int32_t rows, std::int32_t columns)
{
    if (rows <= 0 || columns <= 0) return 0;
    // A sized matrix's rows are within 64 bits together.
    const std::uint64_t row_bytes = static_cast<std::uint64_t>(columns) * sizeof(double);
    if (rows_storage_shared(row_bytes))
        return storage_cost(row_bytes * static_cast<std::uint64_t>(rows));
    return storage_cost(row_bytes) * static_cast<std::uint64_t>(rows);
}

namespace {

// A row of a fresh table (empty) given `length` > 0 elements, or 201 for a
// negative length: at `shared` in the matrix's block of rows, or, without
// one, storage of its own (203 here when it cannot be had). The matrix has
// checked the whole against the machine's capacity.
__attribute__((noinline)) void size_row(real_sequence& row, std::int32_t length, double* shared)
{
    if (length < 0) stop_with_error(201, RETURN_ADDRESS(), CALLER_FRAME());
    if (shared != nullptr)
        row.share(shared, length);
    else
        row.obtain(length);
}

} // namespace

__attribute__((noinline)) void set_length(real_sequence& sequence, std::int32_t length)
{
    if (length < 0) stop_with_error(201, RETURN_ADDRESS(), CALLER_FRAME());
    sequence.release();
    if (length == 0) return;
    if (!storage_fits(length, storage_room(0))) storage_exhausted();
    sequence.obtain(length);
}

__attribute__((noinline)) void set_length(real_matrix& matrix, std::int32_t rows,
                                          std::int32_t columns)
{
    if (rows < 0) stop_with_error(201, RETURN_ADDRESS(), CALLER_FRAME());
    matrix.release();
    if (rows == 0) return;
    // What this machine could never hold is 203 before any row is obtained.
    if (!storage_fits(rows, columns, storage_room(0))) storage_exhausted();
    matrix.obtain(rows);
    if (columns == 0) return;
    // A negative column count stops at row 0, reported inside this routine.
    double* const block = columns > 0 ? matrix.obtain_row_block(columns) : nullptr;
    for (std::int32_t i = 0; i < rows; ++i) {
        size_row(matrix[i], columns,
                 block == nullptr ? nullptr : block + static_cast<std::size_t>(columns) * i);
        matrix.note_row_sized();
    }
}
