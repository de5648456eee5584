// The powers of ten that scale a binary64 value into the range where its
// decimal digits are produced: one row for every K that is a multiple of 18
// from -306 to 324, K = 0 excluded. A row holds c and ec with
// 2^63 <= c < 2^64 and c = 10^K * 2^-ec rounded to the nearest integer, so
// that c * 2^ec is 10^K rounded to 64 significant bits. The rows are derived
// at compile time with exact big-integer arithmetic.
#pragma once

#include <array>
#include <cstdint>

#include "base/big_unsigned.h"
#include "base/powers_of_ten_64.h"

struct power_of_ten {
    std::uint64_t c;
    std::int32_t ec;
};

inline constexpr int power_of_ten_step = 18;
inline constexpr int power_of_ten_lowest = -306;
inline constexpr int power_of_ten_highest = 324;
inline constexpr int power_of_ten_count = 35;

namespace power_of_ten_detail {

// 1152 bits: 10^324 has 1077 and the largest dividend, 2^1081 for K = -306,
// 1082.
using wide = big_unsigned<18>;

// 10^18, the table's step, in one word.
inline constexpr std::uint64_t step_factor = powers_of_ten_64[power_of_ten_step];

// The row c × 2^ec from twice_c = floor(2 × exact / 2^ec), 2^64 <= twice_c <
// 2^65, held as its bit 64 (set) and its low word: c is twice_c / 2 rounded
// to nearest, halves up, and a carry out of the top bit gives
// 2^63 × 2^(ec + 1).
constexpr power_of_ten rounded_half(std::uint64_t twice_c_low, int ec)
{
    std::uint64_t c = (std::uint64_t{1} << 63) | (twice_c_low >> 1);
    if ((twice_c_low & 1) != 0) {
        if (c == ~std::uint64_t{0}) return {std::uint64_t{1} << 63, ec + 1};
        ++c;
    }
    return {c, ec};
}

// The row for K > 0 from n = 10^K: ec leaves 64 bits of 10^K above it, and
// the bit below them rounds.
constexpr power_of_ten positive_row(wide n)
{
    const int ec = static_cast<int>(n.bit_length()) - 64;
    if (ec <= 0) {
        n.shift_left(static_cast<unsigned>(-ec));
        return {n.bits_from(0), ec};
    }
    return rounded_half(n.bits_from(static_cast<unsigned>(ec - 1)), ec);
}

// The row for K = -18 × steps from d = 10^-K: c = 2^s / 10^-K with 2^s just
// large enough to give 64 bits. floor(2^(s+1) / 10^-K) is found by dividing
// by 10^18 once per step, since floor(floor(x / a) / b) = floor(x / (a × b)).
constexpr power_of_ten negative_row(const wide& d, int steps)
{
    const int s = static_cast<int>(d.bit_length()) + 63;
    if (s + 2 > static_cast<int>(wide::capacity_bits)) throw "the wide integers are too narrow";
    wide twice_c(1);
    twice_c.shift_left(static_cast<unsigned>(s + 1));
    for (int i = 0; i < steps; ++i) twice_c.divide(step_factor);
    if (twice_c.bit_length() != 65) throw "the quotient is not 65 bits long";
    return rounded_half(twice_c.bits_from(0), -s);
}

// The rows in order of K: each power 10^(18 × j) serves the row of -18 × j
// and that of 18 × j. Simple multiplications and one-word divisions keep the
// evaluation within every compiler's default limit of constant-evaluation
// steps.
constexpr std::array<power_of_ten, power_of_ten_count> derive_table()
{
    constexpr int negative_rows = -power_of_ten_lowest / power_of_ten_step;
    constexpr int positive_rows = power_of_ten_highest / power_of_ten_step;
    static_assert(negative_rows + positive_rows == power_of_ten_count);
    std::array<power_of_ten, power_of_ten_count> t{};
    wide power(1);
    for (int j = 1; j <= positive_rows; ++j) {
        power.multiply(step_factor);
        if (power.bit_length() + 1 >= wide::capacity_bits) throw "the wide integers are too narrow";
        if (j <= negative_rows) t[negative_rows - j] = negative_row(power, j);
        t[negative_rows + j - 1] = positive_row(power);
    }
    return t;
}

} // namespace power_of_ten_detail

inline constexpr std::array<power_of_ten, power_of_ten_count> powers_of_ten =
    power_of_ten_detail::derive_table();

// The row for K, a non-zero multiple of 18 from -306 to 324.
constexpr const power_of_ten& power_of_ten_for(int k)
{
    const int i = (k - power_of_ten_lowest) / power_of_ten_step;
    return powers_of_ten[k < 0 ? i : i - 1];
}
