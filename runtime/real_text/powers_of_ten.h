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

struct power_of_ten {
    std::uint64_t c;
    std::int32_t ec;
};

inline constexpr int power_of_ten_step = 18;
inline constexpr int power_of_ten_lowest = -306;
inline constexpr int power_of_ten_highest = 324;
inline constexpr int power_of_ten_count = 35;

namespace power_of_ten_detail {

// 1152 bits: 10^324 has 1077 and the largest dividend, 2^1080 for K = -306,
// 1081.
using wide = big_unsigned<18>;

constexpr wide power_of_ten_exact(int n)
{
    wide r(1);
    for (int i = 0; i < n; ++i) r.multiply(10);
    return r;
}

constexpr wide power_of_two(int n)
{
    if (n + 1 > static_cast<int>(wide::capacity_bits)) throw "the wide integers are too narrow";
    wide r(1);
    r.shift_left(static_cast<unsigned>(n));
    return r;
}

// The row c × 2^ec with c = n / d rounded to nearest, halves up; the caller
// guarantees that the truncated quotient is below 2^64. A carry out of the
// top bit gives 2^63 × 2^(ec + 1).
constexpr power_of_ten rounded_quotient(wide n, const wide& d, int ec)
{
    std::uint64_t c = n.reduce_modulo(d);
    // Round up when twice the remainder reaches the divisor.
    n.shift_left(1);
    if (n >= d) {
        if (c == ~std::uint64_t{0}) return {std::uint64_t{1} << 63, ec + 1};
        ++c;
    }
    return {c, ec};
}

constexpr power_of_ten row(int k)
{
    if (k > 0) {
        // c = 10^K / 2^ec with ec chosen so that 10^K has 64 bits above it.
        wide n = power_of_ten_exact(k);
        const int ec = static_cast<int>(n.bit_length()) - 64;
        if (ec <= 0) {
            n.shift_left(static_cast<unsigned>(-ec));
            return rounded_quotient(n, power_of_two(0), ec);
        }
        return rounded_quotient(n, power_of_two(ec), ec);
    }
    // c = 2^-ec / 10^-K, with 2^-ec just large enough to give 64 bits.
    const wide d = power_of_ten_exact(-k);
    const int s = static_cast<int>(d.bit_length()) + 63;
    return rounded_quotient(power_of_two(s), d, -s);
}

constexpr std::array<power_of_ten, power_of_ten_count> derive_table()
{
    std::array<power_of_ten, power_of_ten_count> t{};
    int i = 0;
    for (int k = power_of_ten_lowest; k <= power_of_ten_highest; k += power_of_ten_step)
        if (k != 0) t[i++] = row(k);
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
