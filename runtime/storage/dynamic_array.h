// Sequences of reals and matrices of reals held as sequences of rows, each
// row its own sequence, whose elements may lie in one block that the matrix
// holds for all its rows. They are given their sizes by set_length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "storage/storage.h"

template <class T> class dynamic_array {
    // A matrix: a sequence of sequences, which may share one block of rows.
    // Declared first, since a member's constraint below names it.
    static constexpr bool holds_rows = requires { typename T::value_type; };

  public:
    dynamic_array() = default;
    dynamic_array(const dynamic_array&) = delete;
    dynamic_array& operator=(const dynamic_array&) = delete;
    dynamic_array(dynamic_array&& other) noexcept
        : elements_(std::exchange(other.elements_, nullptr)),
          length_(std::exchange(other.length_, 0)), shared_(std::exchange(other.shared_, false)),
          rows_(std::exchange(other.rows_, {}))
    {
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other) {
            release();
            elements_ = std::exchange(other.elements_, nullptr);
            length_ = std::exchange(other.length_, 0);
            shared_ = std::exchange(other.shared_, false);
            rows_ = std::exchange(other.rows_, {});
        }
        return *this;
    }
    ~dynamic_array() { release(); }

    T& operator[](std::int32_t i) { return elements_[i]; }
    const T& operator[](std::int32_t i) const { return elements_[i]; }
    std::int32_t length() const { return length_; }
    T* data() { return elements_; }
    const T* data() const { return elements_; }

    // Gives the empty sequence `length` > 0 elements of fresh zeroed storage
    // (obtain_storage, which reports 203 for the routine this is inlined in).
    __attribute__((always_inline)) void obtain(std::int32_t length)
    {
        elements_ = static_cast<T*>(obtain_storage(length, sizeof(T)));
        length_ = length;
    }

    // Gives the empty sequence `length` > 0 elements at `elements`, a part of
    // the storage that its matrix holds for all its rows: releasing the
    // sequence gives nothing back, the matrix gives back the whole.
    void share(T* elements, std::int32_t length)
    {
        elements_ = elements;
        length_ = length;
        shared_ = true;
    }

    // For a matrix of rows fresh from set_length: one block of zeroed storage
    // for all its rows of `columns` elements each, row i at columns × i, when
    // rows of that size are served so (rows_storage_shared) and the system
    // gives it; null otherwise, and the rows are then obtained one by one.
    auto* obtain_row_block(std::int32_t columns) requires holds_rows
    {
        using element = typename T::value_type;
        const std::size_t row_bytes = static_cast<std::size_t>(columns) * sizeof(element);
        if (rows_storage_shared(row_bytes)) {
            rows_.bytes = row_bytes * static_cast<std::size_t>(length_);
            rows_.start = try_obtain_rows_storage(rows_.bytes);
            if (rows_.start == nullptr) rows_.bytes = 0;
        }
        return static_cast<element*>(rows_.start);
    }

    // A matrix's row i has been sized, rows 0 to i - 1 before it: the rows
    // that may hold storage are the first rows_sized(); the others are as the
    // zeroed table gave them, empty, and are never read.
    void note_row_sized() requires holds_rows { ++rows_.sized; }
    std::int32_t rows_sized() const requires holds_rows { return rows_.sized; }

    // Empties the sequence and gives its storage back: a matrix's rows each,
    // then the block they share, then the table of rows.
    void release()
    {
        if (elements_ == nullptr) return;
        if constexpr (!std::is_trivially_destructible_v<T>) destroy_elements();
        if constexpr (holds_rows) {
            if (rows_.start != nullptr) release_rows_storage(rows_.start, rows_.bytes);
            rows_ = {};
        }
        if (!shared_) release_storage(elements_, length_, sizeof(T));
        elements_ = nullptr;
        length_ = 0;
        shared_ = false;
    }

    using value_type = T;

  private:
    // A matrix's rows that were sized, from the last: the others hold no
    // storage, and reading them would cost the system a page of the table
    // each. Out of line: inlined into the cleanup of a routine that holds a
    // matrix, clang lays that routine's code out so that its exception table
    // no longer covers the instructions between its calls, where the plain
    // product's trap arises (clang has no non-call exceptions), and the trap
    // would end the process unreported.
    [[gnu::noinline]] void destroy_elements()
    {
        static_assert(holds_rows);
        for (std::int32_t i = rows_.sized; i > 0; --i) elements_[i - 1].~T();
    }

    struct row_block {
        void* start = nullptr;
        std::size_t bytes = 0;
        std::int32_t sized = 0;
    };
    struct no_row_block {};

    T* elements_ = nullptr;
    std::int32_t length_ = 0;
    // The elements are a part of the storage of the matrix this is a row of.
    bool shared_ = false;
    [[no_unique_address]] std::conditional_t<holds_rows, row_block, no_row_block> rows_;
};

using real_sequence = dynamic_array<double>;
using real_matrix = dynamic_array<real_sequence>;

// Gives a sequence `length` elements of 0.0 (run-time error 201 when negative,
// 203 when the storage cannot be obtained). Any earlier contents are released.
void set_length(real_sequence& sequence, std::int32_t length);

// Gives a matrix `rows` rows; then, rows being positive, each row in turn
// `columns` elements. With no rows the columns are not examined.
void set_length(real_matrix& matrix, std::int32_t rows, std::int32_t columns);

// Whether a machine that can hold `capacity` bytes could hold a sequence of
// `length` reals; or a matrix of `rows` rows of `columns` reals with its table
// of rows. Each block counts as what it really takes (storage_cost): whole
// pages, or a heap block with its header. A negative size counts as none.
// set_length stops with 203 when storage_room(0) could not hold the whole.
bool storage_fits(std::int32_t length, std::uint64_t capacity);
bool storage_fits(std::int32_t rows, std::int32_t columns, std::uint64_t capacity);

// What the rows of a matrix that set_length has sized to `rows` by `columns`
// take, as its rule counts them: one block for all the rows where rows of
// that size share one, else each row's block.
std::uint64_t matrix_rows_cost(std::int32_t rows, std::int32_t columns);
