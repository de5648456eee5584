// The binary to decimal conversion: the value is split into a 64-bit
// significand and a binary exponent, scaled by a power of ten into a working
// value W with an integer part of 1 to 20 digits, and the digits of W are
// produced exactly and rounded to 17. For 4 <= |x| < 2^64 W is |x| itself and
// the digits are correctly rounded; elsewhere W carries the error of one
// 64-bit scaling, which can move the 17th digit by one unit.
#include "decimal_significand.h"

#include <bit>
#include <cstdint>

#include "powers_of_ten.h"

namespace {

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t infinity_bits = std::uint64_t{0x7ff} << 52;
constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << 52) - 1;
constexpr int kept_digits = 17;
constexpr int produced_digits = 18;

// |x| = m * 2^e2 with 2^63 <= m < 2^64; e2 runs from -1137 to 960.
struct binary_split {
    std::uint64_t m;
    int e2;
};

binary_split split(std::uint64_t magnitude)
{
    const std::uint64_t f52 = magnitude & fraction_mask;
    const int b = static_cast<int>(magnitude >> 52);
    if (b != 0) return {(f52 | (std::uint64_t{1} << 52)) << 11, b - 1086};
    const int s = std::countl_zero(f52);
    return {f52 << s, -1074 - s};
}

// ceil(n * log10 2) for the n that occur, -1021 to 1076. The one binary64
// multiplication of two small finite values can neither overflow nor be
// invalid, and for every such n it gives the exact ceiling.
int ceiling_of_log10_of_power_of_two(int n)
{
    const double p = static_cast<double>(n) * 0.3010299956639812;
    int t = static_cast<int>(p); // truncates toward zero
    if (static_cast<double>(t) < p) ++t;
    return t;
}

// The smallest multiple of 18 that is >= k.
int scale_for(int k)
{
    return k > 0 ? (k + 17) / 18 * 18 : -(-k / 18 * 18);
}

// (a * b + 2^63) / 2^64: the 128-bit product rounded to its upper 64 bits,
// halves up. Built from 32-bit halves; the result cannot exceed 2^64 - 1.
std::uint64_t rounded_high_product(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t a_low = a & 0xffffffffu, a_high = a >> 32;
    const std::uint64_t b_low = b & 0xffffffffu, b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t low_high = a_low * b_high;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t high_high = a_high * b_high;
    const std::uint64_t middle =
        (low_low >> 32) + (low_high & 0xffffffffu) + (high_low & 0xffffffffu);
    const std::uint64_t low = (middle << 32) | (low_low & 0xffffffffu);
    const std::uint64_t high = high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32);
    return high + (low >> 63);
}

// W = f * 2^-shift with 0 <= shift <= 61, approximating |x| * 10^K.
struct working_value {
    std::uint64_t f;
    int shift;
    int k;
};

working_value scale(binary_split v)
{
    if (v.e2 >= -61 && v.e2 <= 0) return {v.m, -v.e2, 0};
    const int k = scale_for(ceiling_of_log10_of_power_of_two(-61 - v.e2));
    const power_of_ten& p = power_of_ten_for(k);
    return {rounded_high_product(v.m, p.c), -(v.e2 + p.ec + 64), k};
}

} // namespace

decimal_digits decimal_significand(double x)
{
    const std::uint64_t magnitude = std::bit_cast<std::uint64_t>(x) & ~sign_bit;
    decimal_digits s;
    if (magnitude == 0 || magnitude >= infinity_bits) return s;

    const working_value w = scale(split(magnitude));

    // All digits of the integer part, most significant first.
    std::uint64_t whole = w.f >> w.shift;
    std::uint8_t reversed[decimal_digits::capacity];
    int whole_digits = 0;
    do {
        reversed[whole_digits++] = static_cast<std::uint8_t>(whole % 10);
        whole /= 10;
    } while (whole != 0);
    bool left_over = false; // anything non-zero beyond the 18th digit
    for (int i = 0; i < whole_digits; ++i) {
        s.digit[i] = reversed[whole_digits - 1 - i];
        if (i >= produced_digits && s.digit[i] != 0) left_over = true;
    }
    int n = whole_digits;

    // Fraction digits up to the 18th: multiplying the fraction by 10 is done
    // as a multiplication by 5 that moves the binary point one place, which
    // keeps the product below 2^64.
    std::uint64_t fraction = w.f & ((std::uint64_t{1} << w.shift) - 1);
    int shift = w.shift;
    while (n < produced_digits && fraction != 0) {
        fraction *= 5;
        --shift;
        s.digit[n++] = static_cast<std::uint8_t>(fraction >> shift);
        fraction &= (std::uint64_t{1} << shift) - 1;
    }
    if (fraction != 0) left_over = true;

    int point = whole_digits - w.k;

    // To 17 digits, to nearest, ties to even, exactly with respect to W.
    if (n > kept_digits) {
        const int d = s.digit[kept_digits];
        const bool up = d > 5 || (d == 5 && (left_over || s.digit[kept_digits - 1] % 2 != 0));
        n = kept_digits;
        if (up) {
            int i = kept_digits - 1;
            while (i >= 0 && s.digit[i] == 9) --i;
            if (i < 0) {
                s.digit[0] = 1;
                n = 1;
                ++point;
            } else {
                ++s.digit[i];
                n = i + 1;
            }
        }
        for (int i = n; i < decimal_digits::capacity; ++i) s.digit[i] = 0;
    }
    s.count = n;
    s.point = point;
    return s;
}
