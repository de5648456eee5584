// The run of decimal digits of a token for the readers' common path: eight
// digits at a time while eight digits follow, then one at a time.
#pragma once

#include <cstdint>

#include "base/digit_words.h"
#include "numbers/decimal_digit.h"

// A byte b is a digit when neither b - '0' (b < '0' or b >= 0xB0) nor
// b + 0x46 (':' <= b < 0xBA) sets its high bit. Any borrow or carry between
// the bytes starts at a byte that is no digit, so a word of eight digits sets
// no high bit at all.
constexpr bool eight_digits(std::uint64_t word)
{
    return (((word - eight_zero_digits) | (word + 0x46 * byte_ones)) & (0x80 * byte_ones)) == 0;
}

// The value of eight digit bytes, the first the most significant: pairs, then
// groups of four, then all eight, each step on every lane of the word at once
// (a lane's value times 10, 100 or 10^4 plus the next lane's stays within it).
constexpr std::uint64_t eight_digit_value(std::uint64_t word)
{
    std::uint64_t v = word - eight_zero_digits;
    v = ((v * (1 + (10 << 8))) >> 8) & 0x00FF00FF00FF00FFu;
    v = ((v * (1 + (100 << 16))) >> 16) & 0x0000FFFF0000FFFFu;
    return (v * (1 + (std::uint64_t{10000} << 32))) >> 32;
}

// As take_decimal_digits: value := value × 10^length + the run's value,
// wrapping modulo 2^64 past 19 digits; returns where the run ends, at the
// first non-digit or at end. Reads no byte at or past end.
inline const char* take_digit_run(const char* p, const char* const end, std::uint64_t& value)
{
    while (end - p >= 8) {
        const std::uint64_t word = load_word(p);
        if (!eight_digits(word)) break;
        value = value * 100000000 + eight_digit_value(word);
        p += 8;
    }
    return take_decimal_digits(p, end, value);
}
