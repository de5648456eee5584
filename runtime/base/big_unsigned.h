// A fixed-capacity unsigned big integer: an array of 64-bit words, least
// significant first, always used at its full width. It holds no storage of its
// own beyond the array, so it lives on the stack. Only the few operations that
// exact decimal conversion needs are here; the caller sizes the capacity so that
// no result ever exceeds it (bits carried or shifted out of the top are lost).
#pragma once

#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>

template <std::size_t word_count> class big_unsigned {
  public:
    static constexpr unsigned capacity_bits = word_count * 64;

    constexpr explicit big_unsigned(std::uint64_t value = 0) : words_{value} {}

    // *this := *this × factor.
    constexpr void multiply(std::uint64_t factor)
    {
        std::uint64_t carry = 0;
        for (std::uint64_t& word : words_) {
            const unsigned __int128 product = static_cast<unsigned __int128>(word) * factor + carry;
            word = static_cast<std::uint64_t>(product);
            carry = static_cast<std::uint64_t>(product >> 64);
        }
    }

    // *this := floor(*this / divisor), for divisor >= 1; returns the remainder.
    constexpr std::uint64_t divide(std::uint64_t divisor)
    {
        std::uint64_t remainder = 0;
        for (std::size_t i = word_count; i-- > 0;) {
            const unsigned __int128 current =
                (static_cast<unsigned __int128>(remainder) << 64) | words_[i];
            words_[i] = static_cast<std::uint64_t>(current / divisor);
            remainder = static_cast<std::uint64_t>(current % divisor);
        }
        return remainder;
    }

    // *this := *this mod divisor; returns floor(*this / divisor), which the
    // caller keeps below 2^64 (and divisor × 2^63 within the capacity). The
    // quotient is found one bit at a time, from bit 63 down, by subtracting
    // divisor × 2^i whenever it fits.
    constexpr std::uint64_t reduce_modulo(const big_unsigned& divisor)
    {
        big_unsigned shifted = divisor;
        shifted.shift_left(63);
        std::uint64_t quotient = 0;
        for (int bit = 63; bit >= 0; --bit) {
            if (*this >= shifted) {
                subtract(shifted);
                quotient |= std::uint64_t{1} << bit;
            }
            shifted.shift_right(1);
        }
        return quotient;
    }

    // *this := *this × 2^count.
    constexpr void shift_left(unsigned count)
    {
        const std::size_t word_shift = count / 64;
        const unsigned bit_shift = count % 64;
        for (std::size_t i = word_count; i-- > 0;) {
            std::uint64_t word = 0;
            if (i >= word_shift) {
                const std::size_t from = i - word_shift;
                word = words_[from] << bit_shift;
                if (bit_shift != 0 && from > 0) word |= words_[from - 1] >> (64 - bit_shift);
            }
            words_[i] = word;
        }
    }

    // *this := floor(*this / 2^count).
    constexpr void shift_right(unsigned count)
    {
        const std::size_t word_shift = count / 64;
        const unsigned bit_shift = count % 64;
        for (std::size_t i = 0; i < word_count; ++i) {
            std::uint64_t word = 0;
            const std::size_t from = i + word_shift;
            if (from < word_count) {
                word = words_[from] >> bit_shift;
                if (bit_shift != 0 && from + 1 < word_count)
                    word |= words_[from + 1] << (64 - bit_shift);
            }
            words_[i] = word;
        }
    }

    // *this := *this − other; requires *this >= other.
    constexpr void subtract(const big_unsigned& other)
    {
        std::uint64_t borrow = 0;
        for (std::size_t i = 0; i < word_count; ++i) {
            const std::uint64_t a = words_[i];
            const std::uint64_t b = other.words_[i];
            const std::uint64_t difference = a - b - borrow;
            borrow = (a < b || (a == b && borrow != 0)) ? 1 : 0;
            words_[i] = difference;
        }
    }

    constexpr std::strong_ordering operator<=>(const big_unsigned& other) const
    {
        for (std::size_t i = word_count; i-- > 0;) {
            if (words_[i] != other.words_[i]) return words_[i] <=> other.words_[i];
        }
        return std::strong_ordering::equal;
    }
    constexpr bool operator==(const big_unsigned& other) const = default;

    constexpr bool is_zero() const
    {
        for (std::uint64_t word : words_) {
            if (word != 0) return false;
        }
        return true;
    }

    // Number of bits up to the highest set bit; 0 for zero.
    constexpr unsigned bit_length() const
    {
        for (std::size_t i = word_count; i-- > 0;) {
            if (words_[i] != 0) return static_cast<unsigned>(i * 64) + std::bit_width(words_[i]);
        }
        return 0;
    }

    // The 64 bits from bit `position` upwards: floor(*this / 2^position) mod 2^64.
    constexpr std::uint64_t bits_from(unsigned position) const
    {
        const std::size_t word_index = position / 64;
        const unsigned bit_shift = position % 64;
        if (word_index >= word_count) return 0;
        std::uint64_t bits = words_[word_index] >> bit_shift;
        if (bit_shift != 0 && word_index + 1 < word_count)
            bits |= words_[word_index + 1] << (64 - bit_shift);
        return bits;
    }

    // Whether any of the bits below bit `position` is set.
    constexpr bool any_bit_below(unsigned position) const
    {
        const std::size_t full_words = position / 64;
        for (std::size_t i = 0; i < full_words && i < word_count; ++i) {
            if (words_[i] != 0) return true;
        }
        const unsigned rest = position % 64;
        return rest != 0 && full_words < word_count &&
               (words_[full_words] & ((std::uint64_t{1} << rest) - 1)) != 0;
    }

  private:
    std::uint64_t words_[word_count];
};
