// Decimal digits eight to a 64-bit word, the first byte in the low byte:
// loading a token's bytes into a word without reading past it, telling the
// digits from other bytes, and turning eight digits into their value and a
// value into eight digits.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/powers_of_ten_64.h"

// The value of a digit byte, 0 to 9; any other byte gives more than 9.
constexpr unsigned decimal_digit_value(char c)
{
    return static_cast<unsigned char>(c - '0');
}

// Eight '0' bytes. XOR with it turns digit bytes into their values 0 to 9.
inline constexpr std::uint64_t eight_zero_digits = 0x3030303030303030u;

inline std::uint64_t load_word(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

inline void store_word(char* out, std::uint64_t word)
{
    std::memcpy(out, &word, 8);
}

// The 1 to 7 bytes from p to end, zeros above them, from two overlapping
// loads that stay inside them.
inline std::uint64_t load_short(const char* p, const char* end)
{
    const auto n = static_cast<unsigned>(end - p);
    std::uint64_t bytes;
    if (n >= 4) {
        std::uint32_t first, second;
        std::memcpy(&first, p, 4);
        std::memcpy(&second, end - 4, 4);
        bytes = first | (std::uint64_t{second} << (8 * (n - 4)));
    } else if (n >= 2) {
        std::uint16_t first, second;
        std::memcpy(&first, p, 2);
        std::memcpy(&second, end - 2, 2);
        bytes = first | (std::uint64_t{second} << (8 * (n - 2)));
    } else {
        bytes = static_cast<unsigned char>(*p);
    }
    return bytes;
}

// The bytes from p to end (at most 8), zeros above them, read as the eight
// bytes that end at `end`, which must all be readable.
inline std::uint64_t load_tail(const char* p, const char* end)
{
    const auto shift = static_cast<unsigned>(8 * (8 - (end - p))); // 0 to 64, by eights
    return (load_word(end - 8) >> (shift / 2)) >> (shift / 2);
}

// For v, a word XORed with eight_zero_digits: the high bit of every byte that
// was not a digit, zero when all eight were. Digits are then 0 to 9 and every
// other byte above 9, whose high bit is set by itself or after adding 0x76; a
// carry out of a byte only marks bytes after it, so the lowest bit set is
// always that of the first non-digit.
constexpr std::uint64_t non_digit_bits(std::uint64_t v)
{
    return ((v + 0x7676767676767676u) | v) & 0x8080808080808080u;
}

// The value of eight digit values (bytes 0 to 9), the first the most
// significant: pairs, then groups of four, then all eight, combined in place;
// no partial sum reaches the next lane.
constexpr std::uint64_t eight_digit_value(std::uint64_t v)
{
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
    return (v * 10000 + (v >> 32)) & 0xFFFFFFFFu;
}

// The value of the first n (0 to 8) digit values of v: moved to the top of
// the word under zeros, in two shifts so that n = 0 needs no branch.
constexpr std::uint64_t leading_digit_value(std::uint64_t v, unsigned n)
{
    const unsigned shift = 32 - 4 * n;
    return eight_digit_value((v << shift) << shift);
}

// The eight decimal digit values (0 to 9) of v < 10^8, the first in the low
// byte, leading zeros included: v is split into halves of four digits, then
// into pairs, then into single digits, each lane of the word at once
// (n / 100 = (n × 5243) >> 19 for n < 43700, n / 10 = (n × 103) >> 10 for
// n < 170; no partial product reaches the next lane).
constexpr std::uint64_t eight_digit_values(std::uint32_t v)
{
    const std::uint64_t halves = (v / 10000) | (std::uint64_t{v % 10000} << 32);
    const std::uint64_t hundreds = ((halves * 5243) >> 19) & 0x0000007F0000007Fu;
    const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Fu;
    return tens | ((pairs - tens * 10) << 8);
}

// The text of eight decimal digits of v < 10^8, leading zeros written.
constexpr std::uint64_t eight_digit_text(std::uint32_t v)
{
    return eight_digit_values(v) + eight_zero_digits;
}

// The decimal digits of v at out (at most 20), without leading zeros ("0"
// for zero); returns their number. Writes up to 8 bytes past them.
inline int write_decimal_digits(char* out, std::uint64_t v)
{
    if (v < 100000000) {
        // The leading zeros are the zero bytes below the first non-zero
        // digit; the last digit is always written. No table is read.
        const std::uint64_t digits = eight_digit_values(static_cast<std::uint32_t>(v));
        const int leading_zeros = std::countr_zero(digits | std::uint64_t{1} << 56) / 8;
        store_word(out, (digits + eight_zero_digits) >> (8 * leading_zeros));
        return 8 - leading_zeros;
    }
    const std::uint64_t low = v % 100000000;
    const int length = write_decimal_digits(out, v / 100000000);
    store_word(out + length, eight_digit_text(static_cast<std::uint32_t>(low)));
    return length + 8;
}
