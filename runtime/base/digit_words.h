// Decimal digits eight to a 64-bit word, the first byte in the low byte, for
// the readers and writers of numbers: words loaded and stored, a value
// turned into eight digits, and an integer into its digits.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// A word holds its first byte in its low byte, as a load gives it on the
// platforms built for.
static_assert(std::endian::native == std::endian::little);

// A 1 in every byte: times b, the byte b in every byte.
inline constexpr std::uint64_t byte_ones = 0x0101010101010101u;
// Eight '0' bytes: added to eight digit values 0 to 9, their text.
inline constexpr std::uint64_t eight_zero_digits = 0x30 * byte_ones;

inline void store_word(char* out, std::uint64_t word)
{
    std::memcpy(out, &word, 8);
}

inline std::uint64_t load_word(const void* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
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
