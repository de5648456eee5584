// M × 10^E = M × 5^E × 2^E, in three ways, the fastest first (the first, and
// the first product of the second, inline in decimal_to_binary.h):
//
// - Clinger's: M of at most 53 bits and |E| <= 22 are exact binary64 values,
//   and one floating-point multiplication or division rounds M × 10^E.
// - Eisel and Lemire's: M, normalised to 64 bits, times a 128-bit
//   approximation T of 5^E (powers_of_five.h). The leading bits of the product
//   are the leading bits of the value unless the bits under the rounding bit
//   lie so close to a carry, a borrow or a tie that the approximation error
//   could cross it; the first 64 × 64 product decides nearly always, a second
//   one with T's low word decides all but a few, and those few go to the
//   exact way.
// - The exact way (exact_decimal_to_binary.cpp): the power of five applied
//   exactly in integers.
//
// The power of two only moves the binary exponent. One rounding routine
// (round_to_binary64.h) then turns (leading bits, binary exponent, sticky)
// into the binary64 bit pattern.
#include "numbers/decimal_to_binary.h"

#include <bit>
#include <cstdint>

#include "base/binary64.h"
#include "numbers/exact_decimal_to_binary.h"
#include "numbers/powers_of_five.h"
#include "numbers/round_to_binary64.h"

namespace {

using binary64::fraction_bits;
using binary64::infinity_bits;
// The weight of the lowest bit of a subnormal.
constexpr int min_lsb_exponent = binary64::lowest_bit_exponent;

// The conversion with 128-bit approximations of the powers of five, for
// significands >= 1 and exponents from power_of_five_lowest to
// power_of_five_highest; false when the approximation cannot decide the
// rounding.
//
// With w the significand shifted to 64 significant bits and Z = w × T, the
// value is Z × 2^(exponent of T's weight). The error of T is below one unit
// of its last bit, so w × 5^exponent differs from Z by less than 2^64:
//   exponent <= 27: T is exact and its low word zero: no error;
//   28..55: T is exact, the second product adds the low word's share;
//   > 55: T is truncated: the value lies in [Z, Z + 2^64);
//   < 0: T is rounded up: the value lies in (Z - 2^64, Z].
// `hi` below is the leading word of Z (or of its first part w × T.high), and
// the rounding reads its bits: the round bit and the bits under it.
struct powers_of_five_product {
    std::uint64_t w;
    const power_of_five* t;
    int hi_exponent; // hi × 2^hi_exponent approximates the value
};

powers_of_five_product product_for(std::uint64_t significand, std::int32_t exponent)
{
    const int normalising_shift = std::countl_zero(significand);
    return {significand << normalising_shift, &power_of_five_for(exponent),
            floor_log2_of_power_of_ten(exponent) + 1 - normalising_shift};
}

// Every case, subnormal results and the rare undecided roundings included.
// This and the exact way are kept out of the common path.
bool convert_with_powers_of_five_carefully(std::uint64_t significand, std::int32_t exponent,
                                           std::uint64_t& bits)
{
    const powers_of_five_product f = product_for(significand, exponent);
    const int hi_exponent = f.hi_exponent;

    // The place of the round bit in hi, as round_to_binary64 will find it:
    // bit 9 or 10 for normal results, higher for subnormal ones. Values below
    // 2^-1077 round to zero; the narrow band above that whose round bit lies
    // under hi goes to the exact way.
    struct round_place {
        int bit;
        std::uint64_t below_mask; // the bits of hi under the round bit
    };
    const auto place_of_round_bit = [hi_exponent](std::uint64_t hi, round_place& place) {
        const int top_exponent = hi_exponent + static_cast<int>(std::bit_width(hi)) - 1;
        int lsb_exponent = top_exponent - fraction_bits;
        if (lsb_exponent < min_lsb_exponent) lsb_exponent = min_lsb_exponent;
        place.bit = lsb_exponent - hi_exponent - 1;
        if (place.bit > 62) return false;
        place.below_mask = (std::uint64_t{1} << place.bit) - 1;
        return true;
    };

    // Z >= 2^190 gives hi 63 or 64 significant bits.
    unsigned __int128 z = static_cast<unsigned __int128>(f.w) * f.t->high;
    std::uint64_t hi = static_cast<std::uint64_t>(z >> 64);
    std::uint64_t lo = static_cast<std::uint64_t>(z);
    if (hi_exponent + static_cast<int>(std::bit_width(hi)) - 1 < -1077) {
        // The value is below (hi + 2) × 2^hi_exponent < 2^-1076: zero.
        bits = 0;
        return true;
    }
    round_place place{};
    if (!place_of_round_bit(hi, place)) return false;
    std::uint64_t below = hi & place.below_mask;
    bool round = ((hi >> place.bit) & 1) != 0;

    // The second part, w × T.low, adds less than 2^64 to the leading 128
    // bits: it can carry into the round bit only when the bits under it in hi
    // are all ones. A set round bit with nothing under it is a tie when T is
    // exact in one word, above it when T is exact or truncated (the value is
    // then above Z), and undecided when T is rounded up.
    bool sticky = true;
    if (below != place.below_mask && !(round && below == 0 && lo == 0)) {
        // Decided. A set round bit has something non-zero under it, or the
        // value lies above Z; a clear one rounds down whatever lies under it.
    } else if (below != place.below_mask && exponent >= 0) {
        sticky = exponent > one_word_power_of_five_highest;
    } else {
        const unsigned __int128 second = static_cast<unsigned __int128>(f.w) * f.t->low;
        z += second >> 64; // Z's leading 128 bits: below 2^128 since Z < 2^192
        const auto last_word = static_cast<std::uint64_t>(second);
        hi = static_cast<std::uint64_t>(z >> 64);
        lo = static_cast<std::uint64_t>(z);
        if (!place_of_round_bit(hi, place)) return false;
        below = hi & place.below_mask;
        round = ((hi >> place.bit) & 1) != 0;
        const bool nothing_under_round = below == 0 && lo == 0;
        if (exponent >= 0 && exponent <= exact_power_of_five_highest) {
            // Z is the value: exact.
            sticky = !nothing_under_round || last_word != 0;
        } else if (exponent > exact_power_of_five_highest) {
            // The value is in [Z, Z + 2^64): a carry into the round bit is
            // possible when everything under it is ones.
            if (below == place.below_mask && lo == ~std::uint64_t{0}) return false;
        } else if (round && nothing_under_round) {
            // The value is in (Z - 2^64, Z]: at, or just below, a tie.
            return false;
        }
    }
    bits = round_to_binary64(hi, hi_exponent, sticky);
    return true;
}

} // namespace

double decimal_to_binary_in_full(std::uint64_t significand, std::int32_t exponent, bool negative)
{
    // Below 10^-342 even the largest significand, 2^64 - 1, gives less than
    // half the smallest subnormal; from 10^309 on every value overflows.
    std::uint64_t magnitude;
    if (significand == 0 || exponent < power_of_five_lowest)
        magnitude = 0;
    else if (exponent > power_of_five_highest)
        magnitude = infinity_bits;
    else if (!convert_with_powers_of_five_carefully(significand, exponent, magnitude))
        magnitude = exact_decimal_to_binary(significand, exponent);
    return binary64::with_sign(negative, magnitude);
}
