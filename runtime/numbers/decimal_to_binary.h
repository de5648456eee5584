// Correctly rounded conversion of a decimal value M × 10^E to binary64, for the
// real reader. The two common cases are inline, so that the readers' common
// path makes no call: Clinger's exact operands, and Eisel and Lemire's first
// product when it decides a normal result (decimal_to_binary.cpp tells how);
// every other case is decimal_to_binary_in_full's.
#pragma once

#include <bit>
#include <cstdint>

#include "base/binary64.h"
#include "numbers/powers_of_five.h"

// value = significand × 10^exponent, rounded to nearest binary64, ties to even;
// overflow gives infinity, values below the normal range give subnormals or zero;
// the sign is applied last (negative zero when the magnitude rounds to zero).
//
// Correctly rounded for every 64-bit significand and every exponent:
// significand 0, or an exponent below -342, gives zero; an exponent above 308
// (with significand >= 1) gives infinity.
// No allocation. At most one floating-point operation, on exact operands and
// far from overflow or underflow: it cannot trap, and it rounds to nearest in
// the programs' (and the platform's default) rounding mode.
[[gnu::always_inline]] inline double decimal_to_binary(std::uint64_t significand,
                                                       std::int32_t exponent, bool negative);

// The same conversion without the inline cases: every value, in integers alone.
double decimal_to_binary_in_full(std::uint64_t significand, std::int32_t exponent, bool negative);

namespace decimal_to_binary_detail {

// Clinger's way: a significand of at most 53 bits and 10^|exponent| up to
// 10^22 are exact binary64 values, and one multiplication or division rounds
// their exact product or quotient once, to nearest (the rounding mode of the
// programs and of the platform's default). Safe under the programs' traps:
// the operands are finite, the divisor is at least 10, and the result lies
// between 10^-22 and 2^53 × 10^22 < 2^127, far from overflow, underflow and
// invalid operations.
inline constexpr std::uint64_t exact_significand_limit = std::uint64_t{1} << 53;
inline constexpr int exact_exponent_limit = 22;
inline constexpr double exact_powers_of_ten[exact_exponent_limit + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// What first_product_bits answers when the first product does not decide.
inline constexpr std::uint64_t undecided = ~std::uint64_t{0};

// Eisel and Lemire's first product, for significands >= 1 and exponents of
// the table: w, the significand shifted to 64 significant bits, times the
// high word of the 128-bit approximation T of 5^exponent. Its leading word hi
// holds 63 or 64 significant bits; a normal result keeps the top 53 and the
// next one is the round bit. The bits of the product that the high word
// leaves out, and T's own error, add less than 2^64 to the 128-bit product,
// and the value lies below it by less than one unit of its lowest bit when T
// is rounded up (exponent < 0). So the product decides, with the round bit
// as it reads, unless the bits under the round bit are all ones (a carry may
// come), or none of the bits under the round bit is set while the round bit
// is (a tie, or just below it); and the result is normal unless its biased
// exponent is not positive. Those cases are undecided here.
[[gnu::always_inline]] inline std::uint64_t first_product_bits(std::uint64_t significand,
                                                               std::int32_t exponent)
{
    const int normalising_shift = std::countl_zero(significand);
    const std::uint64_t w = significand << normalising_shift;
    const unsigned __int128 z =
        static_cast<unsigned __int128>(w) * power_of_five_for(exponent).high;
    const auto hi = static_cast<std::uint64_t>(z >> 64);
    const auto lo = static_cast<std::uint64_t>(z);
    // hi × 2^hi_exponent approximates the value.
    const int hi_exponent = floor_log2_of_power_of_ten(exponent) + 1 - normalising_shift;
    const int upper = static_cast<int>(hi >> 63);
    const int round_bit = 9 + upper;
    const std::uint64_t below_mask = (std::uint64_t{1} << round_bit) - 1;
    const std::uint64_t below = hi & below_mask;
    const std::uint64_t kept_and_round = hi >> round_bit;
    const int biased_exponent = hi_exponent + 62 + upper + binary64::exponent_bias;
    const bool tie_or_borrow = (kept_and_round & 1) != 0 && below == 0 && lo == 0;
    if (below == below_mask || tie_or_borrow || biased_exponent <= 0) [[unlikely]]
        return undecided;
    // Adding the round bit rounds up exactly when it is set. A carry out of
    // the 53 bits lands in the exponent field, and the result is at most
    // 2^64 × 10^308 < 2^1088: no carry out of the word.
    const std::uint64_t mantissa = (kept_and_round + 1) >> 1; // 2^52 to 2^53
    const std::uint64_t bits =
        (static_cast<std::uint64_t>(biased_exponent - 1) << binary64::fraction_bits) + mantissa;
    return bits > binary64::infinity_bits ? binary64::infinity_bits : bits;
}

} // namespace decimal_to_binary_detail

inline double decimal_to_binary(std::uint64_t significand, std::int32_t exponent, bool negative)
{
    using namespace decimal_to_binary_detail;
    if (significand <= exact_significand_limit && exponent >= -exact_exponent_limit &&
        exponent <= exact_exponent_limit) {
        const auto m = static_cast<double>(static_cast<std::int64_t>(significand));
        const double value =
            exponent >= 0 ? m * exact_powers_of_ten[exponent] : m / exact_powers_of_ten[-exponent];
        return negative ? -value : value;
    }
    if (significand != 0 && exponent >= power_of_five_lowest && exponent <= power_of_five_highest)
        [[likely]] {
        const std::uint64_t bits = first_product_bits(significand, exponent);
        if (bits != undecided) [[likely]]
            return binary64::with_sign(negative, bits);
    }
    return decimal_to_binary_in_full(significand, exponent, negative);
}
