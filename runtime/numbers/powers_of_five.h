// The powers of five 5^q, -342 <= q <= 308, as 128-bit significands T with
// 2^127 <= T < 2^128, for the fast decimal to binary conversion:
// 5^q = T × 2^(floor(q × log2 5) - 127), where T is
//   - for q >= 0, 5^q truncated to its leading 128 bits (exact for q <= 55);
//   - for q < 0, the ceiling of 2^(127 + bit_width(5^-q)) / 5^-q, never exact.
// Rounding the negative powers up puts the exact products that decimal
// fractions such as 2.5 give at, not just below, their binary value. The rows
// are derived at compile time with exact big-integer arithmetic.
#pragma once

#include <array>
#include <cstdint>

#include "base/big_unsigned.h"

struct power_of_five {
    std::uint64_t high;
    std::uint64_t low;
};

inline constexpr int power_of_five_lowest = -342;
inline constexpr int power_of_five_highest = 308;
inline constexpr int power_of_five_count = power_of_five_highest - power_of_five_lowest + 1;

// Above this q the truncated positive powers lose bits: 5^55 < 2^128 < 5^56.
inline constexpr int exact_power_of_five_highest = 55;
// Up to this q the powers fit in the high word and the low word is zero.
inline constexpr int one_word_power_of_five_highest = 27;

// floor(q × log2 10) for -342 <= q <= 308: the binary exponent that goes with
// 10^q. Checked against the exact powers when the table is derived.
constexpr int floor_log2_of_power_of_ten(int q)
{
    return (q * 217706) >> 16;
}

namespace power_of_five_detail {

// The leading 128 bits of v >= 1, moved up when v is shorter.
template <std::size_t words> constexpr power_of_five leading_bits(big_unsigned<words> v)
{
    const unsigned length = v.bit_length();
    if (length < 128) {
        v.shift_left(128 - length);
        return {v.bits_from(64), v.bits_from(0)};
    }
    return {v.bits_from(length - 64), v.bits_from(length - 128)};
}

// floor(2^1000 / 5^n) keeps at least 128 significant bits up to n = 342.
inline constexpr unsigned reciprocal_scale = 1000;

constexpr std::array<power_of_five, power_of_five_count> derive_table()
{
    std::array<power_of_five, power_of_five_count> table{};
    big_unsigned<12> power(1); // 5^q, at most 716 bits
    for (int q = 0; q <= power_of_five_highest; ++q) {
        table[q - power_of_five_lowest] = leading_bits(power);
        if (floor_log2_of_power_of_ten(q) != q + static_cast<int>(power.bit_length()) - 1)
            throw "floor_log2_of_power_of_ten is wrong";
        power.multiply(5);
    }
    // reciprocal = floor(2^1000 / 5^n); its leading 128 bits are
    // floor(2^(127 + bit_width(5^n)) / 5^n), one below the ceiling.
    big_unsigned<16> reciprocal(1);
    reciprocal.shift_left(reciprocal_scale);
    for (int n = 1; n <= -power_of_five_lowest; ++n) {
        reciprocal.divide(5);
        power_of_five row = leading_bits(reciprocal);
        if (++row.low == 0 && ++row.high == 0) throw "a negative power reached 2^128";
        table[-n - power_of_five_lowest] = row;
        const int power_bits = static_cast<int>(reciprocal_scale + 1 - reciprocal.bit_length());
        if (floor_log2_of_power_of_ten(-n) != -n - power_bits)
            throw "floor_log2_of_power_of_ten is wrong";
    }
    return table;
}

} // namespace power_of_five_detail

inline constexpr std::array<power_of_five, power_of_five_count> powers_of_five =
    power_of_five_detail::derive_table();

constexpr const power_of_five& power_of_five_for(int q)
{
    return powers_of_five[static_cast<std::size_t>(q - power_of_five_lowest)];
}
