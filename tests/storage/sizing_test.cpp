// The storage of sequences and matrices: the whole-size rule and the fresh
// zero pages that sizing leaves untouched.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/platform.h"
#include "storage/dynamic_array.h"

namespace {

// The whole-size rule against a stated machine size: each block at what it
// really takes on Linux, whole 4 KiB pages from a page up, below that glibc's
// heap block (the request and its 8-byte header in 16-byte steps, 32 at
// least); for a matrix its table of rows besides. 64-bit arithmetic that
// cannot overflow.
TEST(StorageCapacity, WholeSequenceOrMatrixAgainstTheMachine)
{
    constexpr std::uint64_t gib = std::uint64_t{1} << 30;
    struct sequence_case {
        std::int32_t length;
        std::uint64_t capacity;
        bool fits;
    };
    const sequence_case sequences[] = {
        {100, 816, true}, // 800 bytes in a heap block of 816
        {100, 815, false},
        {512, 4096, true}, // one page
        {513, 8191, false},
        {513, 8192, true},
        {INT32_MAX, 16 * gib, true},
        {INT32_MAX, 16 * gib - 1, false},
        {0, 0, true},
        {-5, 0, true},
    };
    for (const sequence_case& c : sequences)
        EXPECT_EQ(storage_fits(c.length, c.capacity), c.fits) << c.length << " in " << c.capacity;

    struct matrix_case {
        std::int32_t rows, columns;
        std::uint64_t capacity;
        bool fits;
    };
    // Ten million rows of one real: a table of 160 000 000 bytes in whole
    // pages, and a block of 32 bytes a row: 48 bytes a row in all.
    constexpr std::uint64_t ten_million_rows = 160002048 + 10000000 * std::uint64_t{32};
    const matrix_case matrices[] = {
        {100, 10, 1616 + 100 * 96, true}, // the table's block, then 80 bytes a row in 96
        {100, 10, 1616 + 100 * 96 - 1, false},
        {10000000, 1, ten_million_rows, true},
        {10000000, 1, ten_million_rows - 1, false},
        {1000, 1000, 16384 + 1000 * 8192, true}, // 8000 bytes a row in two pages
        {1000, 1000, 16384 + 1000 * 8192 - 1, false},
        {100000, 100000, 64 * gib, false}, // 80 GB
        {100000, 10000, 64 * gib, true},
        {1000000000, 0, 16 * gib, true}, // the table of rows alone
        {1000000000, 0, 8 * gib, false},
        {100, -1, 1616, true}, // negative columns: the table only
        {100, -1, 1615, false},
        {INT32_MAX, INT32_MAX, UINT64_MAX, false},
        {0, INT32_MAX, 0, true},
        {-1, 5, 0, true},
    };
    for (const matrix_case& c : matrices)
        EXPECT_EQ(storage_fits(c.rows, c.columns, c.capacity), c.fits)
            << c.rows << " x " << c.columns << " in " << c.capacity;
}

// Sizing takes fresh zero pages and touches none of them: neither the
// elements nor the table of rows of a matrix whose rows stay empty; the
// storage of a small row comes from the heap, not a page of its own.
TEST(Sizing, TouchesNoStorageOfAPageOrMore)
{
    real_matrix matrix;
    set_length(matrix, 1000, 1000);
    EXPECT_TRUE(pages_never_touched(matrix[0].data(), 1000 * sizeof(double)));
    EXPECT_TRUE(pages_never_touched(matrix[999].data(), 1000 * sizeof(double)));
    EXPECT_EQ(matrix[999][999], 0.0);
    matrix[0][0] = 1;
    EXPECT_FALSE(pages_never_touched(matrix[0].data(), 1000 * sizeof(double)));

    set_length(matrix, 1000000, 0);
    EXPECT_TRUE(pages_never_touched(matrix.data(), 1000000 * sizeof(real_sequence)));
    EXPECT_EQ(matrix[999999].length(), 0);

    real_sequence sequence;
    set_length(sequence, 100000);
    EXPECT_TRUE(pages_never_touched(sequence.data(), 100000 * sizeof(double)));

    // Small rows: a megabyte of them, not a million pages.
    set_length(matrix, 1000000, 1);
    EXPECT_FALSE(pages_never_touched(matrix[0].data(), sizeof(double)));
    EXPECT_EQ(matrix[999999][0], 0.0);
    matrix.release();
    sequence.release();
    EXPECT_EQ(matrix.length(), 0);
}

} // namespace
