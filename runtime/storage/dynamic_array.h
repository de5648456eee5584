// Sequences of reals and matrices of reals held as sequences of rows, each
// row in storage of its own. They are given their sizes by set_length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "storage/storage.h"

template <class T> class dynamic_array {
  public:
    dynamic_array() = default;
    dynamic_array(const dynamic_array&) = delete;
    dynamic_array& operator=(const dynamic_array&) = delete;
    dynamic_array(dynamic_array&& other) noexcept
        : elements_(std::exchange(other.elements_, nullptr)),
          length_(std::exchange(other.length_, 0))
    {
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other) {
            release();
            elements_ = std::exchange(other.elements_, nullptr);
            length_ = std::exchange(other.length_, 0);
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

    // Empties the sequence and gives its storage back.
    void release()
    {
        if (elements_ == nullptr) return;
        if constexpr (!std::is_trivially_destructible_v<T>) destroy_elements();
        release_storage(elements_, length_, sizeof(T));
        elements_ = nullptr;
        length_ = 0;
    }

  private:
    // The elements from the last, skipping stretches of storage never
    // touched: they hold only empty elements, and reading them would cost
    // the system a page each.
    void destroy_elements()
    {
        constexpr std::int32_t stretch = (std::int32_t{1} << 21) / sizeof(T);
        const std::size_t block_bytes = static_cast<std::size_t>(length_) * sizeof(T);
        for (std::int32_t end = length_; end > 0;) {
            const std::int32_t start = end > stretch ? end - stretch : 0;
            const std::size_t bytes = static_cast<std::size_t>(end - start) * sizeof(T);
            if (!storage_never_touched(elements_ + start, bytes, block_bytes))
                for (std::int32_t i = end; i > start; --i) elements_[i - 1].~T();
            end = start;
        }
    }

    T* elements_ = nullptr;
    std::int32_t length_ = 0;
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
