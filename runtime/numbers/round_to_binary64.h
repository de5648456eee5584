// The one rounding of the decimal conversion: leading bits, their binary
// exponent and a sticky bit turned into a binary64 bit pattern.
#pragma once

#include <bit>
#include <cstdint>

#include "base/binary64.h"

// The magnitude value with bits × 2^exponent <= value < (bits + 1) × 2^exponent,
// the first equality holding exactly when `sticky` is false, rounded to nearest
// binary64 with ties to even; the result is its bit pattern (infinity above the
// largest finite value, subnormals and zero below the normal range). When
// `sticky` is set, bits must have at least 54 significant bits so that the round
// bit is among them.
inline std::uint64_t round_to_binary64(std::uint64_t bits, int exponent, bool sticky)
{
    using binary64::fraction_bits;
    using binary64::hidden_bit;
    // The biased exponent is the lsb exponent plus this.
    constexpr int exponent_bias_of_lsb = binary64::exponent_bias + fraction_bits;

    if (bits == 0) return 0;
    const int top_exponent = exponent + std::bit_width(bits) - 1;
    int lsb_exponent = top_exponent - fraction_bits;
    if (lsb_exponent < binary64::lowest_bit_exponent) lsb_exponent = binary64::lowest_bit_exponent;

    const int dropped = lsb_exponent - exponent;
    std::uint64_t kept;
    if (dropped <= 0) {
        // Exact: at most 53 significant bits, moved up to the result's lsb.
        kept = bits << -dropped;
    } else {
        bool round_bit;
        bool below_round_bit;
        if (dropped > 64) {
            kept = 0;
            round_bit = false;
            below_round_bit = true;
        } else if (dropped == 64) {
            kept = 0;
            round_bit = (bits >> 63) != 0;
            below_round_bit = (bits << 1) != 0 || sticky;
        } else {
            kept = bits >> dropped;
            round_bit = ((bits >> (dropped - 1)) & 1) != 0;
            below_round_bit = (bits & ((std::uint64_t{1} << (dropped - 1)) - 1)) != 0 || sticky;
        }
        if (round_bit && (below_round_bit || (kept & 1) != 0)) {
            ++kept;
            if (kept == hidden_bit << 1) {
                kept >>= 1;
                ++lsb_exponent;
            }
        }
    }

    // Below the hidden bit only at the lowest exponent: a subnormal (or zero).
    // Rounding a subnormal up to the hidden bit gives biased exponent 1.
    if (kept < hidden_bit) return kept;
    const int biased_exponent = lsb_exponent + exponent_bias_of_lsb;
    if (biased_exponent >= binary64::special_exponent) return binary64::infinity_bits;
    return (static_cast<std::uint64_t>(biased_exponent) << fraction_bits) | (kept - hidden_bit);
}
