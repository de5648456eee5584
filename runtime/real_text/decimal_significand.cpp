// The binary to decimal conversion: the value is split into a 64-bit
// significand and a binary exponent, scaled by a power of ten into a working
// value W = f × 2^-shift with an integer part of 1 to 20 digits, and the first
// 17 digits of W are found exactly and rounded to nearest, ties to even. For
// 4 <= |x| < 2^64 W is |x| itself and the digits are correctly rounded;
// elsewhere W carries the error of one 64-bit scaling, which can move the
// 17th digit by one unit.
//
// The digits are those that producing W's digits one by one (all integer
// digits, then fraction digits up to the 18th) and rounding the 18th away
// would give: with D integer digits, W × 10^(17 - D) splits into 17 digits
// and a remainder that tells below, at or above half a unit.
#include "real_text/decimal_significand.h"

#include <bit>
#include <cstdint>

#include "base/binary64.h"
#include "base/powers_of_ten_64.h"
#include "real_text/powers_of_ten.h"

namespace {

using binary64::sign_bit;
constexpr int kept_digits = 17;

// |x| = m * 2^e2 with 2^63 <= m < 2^64; e2 runs from -1137 to 960.
struct binary_split {
    std::uint64_t m;
    int e2;
};

constexpr binary_split split(std::uint64_t magnitude)
{
    using namespace binary64;
    const std::uint64_t f52 = magnitude & fraction_mask;
    const int b = static_cast<int>(magnitude >> fraction_bits);
    // The 53 bits moved up by 11 to the top of the word.
    if (b != 0) return {(f52 | hidden_bit) << 11, b - exponent_bias - fraction_bits - 11};
    const int s = std::countl_zero(f52);
    return {f52 << s, lowest_bit_exponent - s};
}

constexpr int lowest_e2 = -1137;
constexpr int highest_e2 = 960;

// ceil(n * log10 2) in integers: floor(n × 78913 / 2^18) + 1, n × log10 2
// being an integer only for n = 0. Checked below against the binary64
// product with 0.3010299956639812, which gives the exact ceiling for every
// n that occurs.
constexpr int ceiling_of_log10_of_power_of_two(int n)
{
    return n == 0 ? 0 : ((n * 78913) >> 18) + 1;
}

constexpr bool ceiling_formula_holds()
{
    for (int e2 = lowest_e2; e2 <= highest_e2; ++e2) {
        const int n = -61 - e2;
        const double p = static_cast<double>(n) * 0.3010299956639812;
        int t = static_cast<int>(p);
        if (static_cast<double>(t) < p) ++t;
        if (t != ceiling_of_log10_of_power_of_two(n)) return false;
    }
    return true;
}
static_assert(ceiling_formula_holds());

// The smallest multiple of 18 that is >= k.
constexpr int scale_for(int k)
{
    return k > 0 ? (k + 17) / 18 * 18 : -(-k / 18 * 18);
}

// W = f * 2^-shift with 0 <= shift <= 61, approximating |x| * 10^k.
struct working_value {
    std::uint64_t f;
    int shift;
    int k;
};

constexpr working_value scale(binary_split v)
{
    if (v.e2 >= -61 && v.e2 <= 0) return {v.m, -v.e2, 0};
    const int k = scale_for(ceiling_of_log10_of_power_of_two(-61 - v.e2));
    const power_of_ten& p = power_of_ten_for(k);
    // The 128-bit product rounded to its upper 64 bits, halves up; m * c is
    // at most (2^64 - 1)^2, so adding 2^63 cannot overflow.
    const unsigned __int128 product = static_cast<unsigned __int128>(v.m) * p.c;
    const auto f =
        static_cast<std::uint64_t>((product + (static_cast<unsigned __int128>(1) << 63)) >> 64);
    return {f, -(v.e2 + p.ec + 64), k};
}

// For every binary exponent, with the smallest and the largest m, the binary
// point of W lies within its word and its integer part is at least 4.
constexpr bool working_values_fit()
{
    for (int e2 = lowest_e2; e2 <= highest_e2; ++e2) {
        for (const std::uint64_t m : {std::uint64_t{1} << 63, ~std::uint64_t{0}}) {
            const working_value w = scale({m, e2});
            if (w.shift < 0 || w.shift > 61 || (w.f >> w.shift) < 4) return false;
        }
    }
    return true;
}
static_assert(working_values_fit());

} // namespace

packed_significand packed_decimal_significand(double x)
{
    const std::uint64_t magnitude = std::bit_cast<std::uint64_t>(x) & ~sign_bit;
    const working_value w = scale(split(magnitude));
    const std::uint64_t whole = w.f >> w.shift;
    const std::uint64_t fraction = w.f & ((std::uint64_t{1} << w.shift) - 1);
    const int d = decimal_length(whole);

    std::uint64_t digits;
    bool exact; // W has no digits past the 17th
    bool above; // the part past the 17th digit is above half a unit
    bool half;  // ... is exactly half a unit
    if (d <= kept_digits) {
        // W × 10^(17 - d) < 10^17 × 2^shift < 2^118.
        const unsigned __int128 scaled =
            static_cast<unsigned __int128>(w.f) * powers_of_ten_64[kept_digits - d];
        digits = static_cast<std::uint64_t>(scaled >> w.shift);
        const std::uint64_t rest =
            static_cast<std::uint64_t>(scaled) & ((std::uint64_t{1} << w.shift) - 1);
        const std::uint64_t half_unit = (std::uint64_t{1} << w.shift) >> 1;
        exact = rest == 0;
        above = rest > half_unit;
        half = rest == half_unit && !exact;
    } else {
        // 18 to 20 integer digits: the last 1 to 3 go, and the fraction
        // counts with them.
        const std::uint64_t unit = powers_of_ten_64[d - kept_digits];
        digits = whole / unit;
        const std::uint64_t rest = whole % unit;
        const std::uint64_t half_unit = unit / 2;
        exact = false;
        above = rest > half_unit || (rest == half_unit && fraction != 0);
        half = rest == half_unit && fraction == 0;
    }

    packed_significand s{digits, d - w.k, 0};
    if (exact) {
        // S ended at W's last non-zero digit, or with its integer part.
        s.zeros_past_count = kept_digits - d;
    } else if (above || (half && (digits & 1) != 0)) {
        // Rounding up drops the nines it carries through.
        s.digits = digits + 1;
        if (s.digits == powers_of_ten_64[kept_digits]) {
            s.digits = powers_of_ten_64[kept_digits - 1];
            ++s.point;
        }
        s.zeros_past_count = kept_digits - 1;
    }
    return s;
}
