// The storage of sequences and matrices: the whole-size rule and the fresh
// zero pages that sizing leaves untouched; working storage under the same rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

#include "platform/storage_pages.h"
#include "storage/dynamic_array.h"
#include "storage/storage.h"
#include "untouched_pages.h"

namespace {

// The whole-size rule against a stated machine size: each block at what it
// really takes on Linux, whole 4 KiB pages from a page up, below that glibc's
// heap block (the request and its 8-byte header in 16-byte steps, 32 at
// least), and its page-table entries, 8 bytes a page (in proportion, rounded
// up, for a heap block); for a matrix its table of rows besides. 64-bit
// arithmetic that cannot overflow.
TEST(StorageCapacity, WholeSequenceOrMatrixAgainstTheMachine)
{
    constexpr std::uint64_t gib = std::uint64_t{1} << 30, mib = std::uint64_t{1} << 20;
    struct sequence_case {
        std::int32_t length;
        std::uint64_t capacity;
        bool fits;
    };
    const sequence_case sequences[] = {
        {100, 818, true}, // 800 bytes in a heap block of 816, 2 bytes of entry
        {100, 817, false},
        {512, 4104, true}, // one page and its entry
        {513, 8207, false},
        {513, 8208, true},
        {INT32_MAX, 16 * gib + 32 * mib, true},
        {INT32_MAX, 16 * gib + 32 * mib - 1, false},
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
    // pages with their entries, and a block of 32 bytes a row with 1 byte of
    // entry: 49 bytes a row in all.
    constexpr std::uint64_t ten_million_rows = 160002048 + 312504 + 10000000 * std::uint64_t{33};
    const matrix_case matrices[] = {
        {100, 10, 1620 + 100 * 97, true}, // the table's block, then 80 bytes a row in 96
        {100, 10, 1620 + 100 * 97 - 1, false},
        {10000000, 1, ten_million_rows, true},
        {10000000, 1, ten_million_rows - 1, false},
        // Rows of a page or more in one block: 8 000 000 bytes in 1954 pages
        // with their entries, not two pages a row.
        {1000, 1000, 16416 + 8003584 + 15632, true},
        {1000, 1000, 16416 + 8003584 + 15632 - 1, false},
        {1024, 512, 16416 + 1024 * 4104, true}, // whole pages: the same either way
        {1024, 512, 16416 + 1024 * 4104 - 1, false},
        {100000, 100000, 64 * gib, false}, // 80 GB
        {100000, 10000, 64 * gib, true},
        {1000000000, 0, 16 * gib, true}, // the table of rows alone
        {1000000000, 0, 8 * gib, false},
        {100, -1, 1620, true}, // negative columns: the table only
        {100, -1, 1619, false},
        {INT32_MAX, INT32_MAX, UINT64_MAX, false},
        // A block just within 64 bits, whose cost is not.
        {INT32_MAX, (1 << 30) - 2, UINT64_MAX, false},
        // A block of 2^62 - 2^31 bytes, its entries 2^53 - 2^22 bytes.
        {INT32_MAX, 1 << 28, 4620693249957298176, true},
        {INT32_MAX, 1 << 28, 4620693249957298175, false},
        // Rows of 2^34 - 8 bytes: all of them would be 2^64 + 2^33 - 8, which
        // wraps to 8 GiB, but one row alone is more than the room a row.
        {1073741825, INT32_MAX, std::uint64_t{1} << 40, false},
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

// Releasing a matrix destroys the rows that were sized and reads nothing of
// the rest of its table, whose pages the system never had to give: a
// million empty rows are released without the 3,900 page faults that reading
// their 16 MB would take.
long minor_faults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

TEST(Sizing, ReleaseReadsOnlyTheRowsThatWereSized)
{
    real_matrix matrix;
    set_length(matrix, 1000000, 0);
    EXPECT_EQ(matrix.rows_sized(), 0);
    const long before = minor_faults();
    matrix.release();
    EXPECT_LT(minor_faults() - before, 100);

    // Every sized row's own storage is given back: the heap holds as much in
    // use as before (after a first sizing, which may leave what it keeps).
    set_length(matrix, 1000, 1);
    matrix.release();
    const std::size_t in_use = mallinfo2().uordblks;
    set_length(matrix, 1000, 1);
    matrix.release();
    EXPECT_EQ(mallinfo2().uordblks, in_use);

    set_length(matrix, 3, 5);
    EXPECT_EQ(matrix.rows_sized(), 3);
    set_length(matrix, 1000, 1000);
    EXPECT_EQ(matrix.rows_sized(), 1000);
    matrix.release();
    EXPECT_EQ(matrix.rows_sized(), 0);
}

// A matrix's rows of a page or more lie one after another in one block of
// fresh zero pages, which sizing leaves untouched and the matrix's release
// gives back whole: once it is unmapped the system tells that none of its
// pages is there.
TEST(Sizing, RowsOfAPageOrMoreShareOneBlockGivenBackAtOnce)
{
    constexpr std::int32_t rows = 300, columns = 1000;
    real_matrix matrix;
    set_length(matrix, rows, columns);
    double* const block = matrix[0].data();
    const std::size_t block_bytes = std::size_t{rows} * columns * sizeof(double);
    EXPECT_TRUE(pages_never_touched(block, block_bytes));
    for (std::int32_t i = 0; i < rows; ++i) {
        ASSERT_EQ(matrix[i].data(), block + std::size_t{columns} * i) << i;
        ASSERT_EQ(matrix[i].length(), columns);
        // Each row's ends are its own: the previous row's last element,
        // written, is not this row's first.
        EXPECT_EQ(matrix[i][0], 0.0);
        EXPECT_EQ(matrix[i][columns - 1], 0.0);
        matrix[i][columns - 1] = i + 1;
    }
    for (std::int32_t i = 0; i < rows; ++i) EXPECT_EQ(matrix[i][columns - 1], i + 1);
    EXPECT_FALSE(pages_never_touched(block, block_bytes));
    // A row emptied alone gives back nothing: its storage is the matrix's.
    matrix[0].release();
    EXPECT_FALSE(pages_never_touched(block, columns * sizeof(double)));

    // Moved with the matrix, given back once by it.
    real_matrix moved = std::move(matrix);
    EXPECT_EQ(matrix.length(), 0);
    EXPECT_EQ(moved[rows - 1][columns - 1], rows);
    moved.release();
    EXPECT_TRUE(pages_never_touched(block, block_bytes));
}

// The heap's bytes in use, its own mappings included.
std::size_t heap_in_use()
{
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

// Working storage is had only when what it takes fits the room: the heap's
// block with 64 bytes to align its start, whole pages from a page up, and the
// page-table entries. It is aligned to 64 bytes and all of it can be used.
TEST(WorkingStorage, HadOnlyWithinTheRoomAndAligned)
{
    struct working_case {
        std::size_t bytes;
        std::uint64_t cost;
    };
    const working_case cases[] = {
        {1, 81},            // a block of 80 and 1 byte of entry
        {100, 177},         // 164 in a block of 176
        {4000, 4088},       // a block of 4080, still below a page
        {4096, 8208},       // 4160 in a block of 4176: two pages
        {2097151, 2105352}, // 2097215 in a block of 2097232: 513 pages
        {2097152, 2101248}, // a large page: whole pages, no block around them
        {8781824, 8798976}, // the product's largest panels: 2144 pages
    };
    for (const working_case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(working_storage_cost(c.bytes), c.cost);
        EXPECT_EQ(try_obtain_working_storage(c.bytes, c.cost - 1), nullptr);
        const std::size_t heap_before = heap_in_use();
        void* storage = try_obtain_working_storage(c.bytes, c.cost);
        ASSERT_NE(storage, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(storage) % working_storage_alignment, 0u);
        if (c.bytes >= large_page_size()) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(storage) % large_page_size(), 0u);
        }
        std::memset(storage, 0xA5, c.bytes);
        release_working_storage(storage, c.bytes);
        EXPECT_EQ(heap_in_use(), heap_before); // given back (large pages: tests/platform)
    }
    // A size whose block would pass 64 bits costs everything and is refused.
    for (const std::size_t bytes : {SIZE_MAX, SIZE_MAX - 63, std::size_t{1} << 62}) {
        EXPECT_EQ(working_storage_cost(bytes), UINT64_MAX) << bytes;
        EXPECT_EQ(try_obtain_working_storage(bytes, UINT64_MAX), nullptr) << bytes;
    }
}

// A matrix's rows cost as the rule counts them: each row's block below a
// page, one block for all of them from a page on.
TEST(StorageCapacity, MatrixRowsCostAsTheRuleCountsThem)
{
    const std::uint64_t page = storage_page_size();
    const std::int32_t small = 10, large = static_cast<std::int32_t>(page / sizeof(double)) + 1;
    EXPECT_EQ(matrix_rows_cost(3, small), 3 * storage_cost(small * sizeof(double)));
    EXPECT_EQ(matrix_rows_cost(3, large), storage_cost(3 * large * sizeof(double)));
    EXPECT_LT(matrix_rows_cost(3, large), 3 * storage_cost(large * sizeof(double)));
    EXPECT_EQ(matrix_rows_cost(0, large), 0u);
    EXPECT_EQ(matrix_rows_cost(3, 0), 0u);
}

// The room holds back the system's reserve and the whole buffer of standard
// input and of standard output where each is a pipe, at the pipe's size.
TEST(StorageRoom, HoldsBackTheReserveAndThePipesBuffers)
{
    struct streams_case {
        int input_pipe, output_pipe; // the pipe's size, 0 for /dev/null
    };
    const streams_case cases[] = {{0, 0}, {0, 1 << 20}, {65536, 1 << 20}, {4096, 0}};
    for (const streams_case& c : cases) {
        const int kept[2] = {dup(0), dup(1)};
        std::fflush(stdout);
        for (const int descriptor : {0, 1}) {
            const int size = descriptor == 0 ? c.input_pipe : c.output_pipe;
            int ends[2];
            if (size > 0) {
                ASSERT_EQ(pipe(ends), 0);
                ASSERT_GE(fcntl(ends[0], F_SETPIPE_SZ, size), size);
            } else {
                ends[0] = open("/dev/null", O_RDWR);
                ends[1] = dup(ends[0]);
            }
            dup2(ends[descriptor], descriptor);
            close(ends[0]);
            close(ends[1]);
        }
        const std::uint64_t charge = standard_buffers_charge();
        const std::uint64_t before = storage_capacity();
        const std::uint64_t room = storage_room(0);
        const std::uint64_t room_beside = storage_room(1 << 20);
        const std::uint64_t after = storage_capacity();
        for (const int descriptor : {0, 1}) {
            dup2(kept[descriptor], descriptor);
            close(kept[descriptor]);
        }
        SCOPED_TRACE(std::to_string(c.input_pipe) + " and " + std::to_string(c.output_pipe));
        const std::uint64_t held = system_reserve + c.input_pipe + c.output_pipe;
        EXPECT_EQ(charge, std::uint64_t(c.input_pipe + c.output_pipe));
        // The capacity is read afresh at each call; the room lies within it.
        EXPECT_LE(room + held, std::max(before, after));
        EXPECT_GE(room + held, std::min(before, after));
        // Storage still to be touched is held back too.
        EXPECT_LE(room_beside + held + (1 << 20), std::max(before, after));
        EXPECT_GE(room_beside + held + (1 << 20), std::min(before, after));
    }
}

// The room beside storage still to be touched, with the system's reserve
// held back, never wraps around.
TEST(StorageRoom, NoneBesideMoreThanTheCapacity)
{
    EXPECT_EQ(storage_room(UINT64_MAX), 0u);
    EXPECT_EQ(storage_room(UINT64_MAX - system_reserve + 1), 0u);
}

} // namespace
