// The whole-number form's number found from the bits alone, for most values
// below 2^53: there the integer part i and the fraction f of |x| are exact
// in 64 bits. The form rounds first to 17 significant digits, which moves
// such a value (at most 16 integer digits) by at most 0.05 and never below
// i or i + 0.5 (both have 17 digits or fewer), then to the units, halves
// away from zero, a dropped 4 rounding up only from 0.498 on. So f < 0.4
// gives i and f >= 0.5 gives i + 1; the fractions between take the long way.
#pragma once

#include <bit>
#include <cstdint>

#include "base/binary64.h"

// The magnitude of the whole number that whole_real_text(x) writes; false
// when it is not found this way (the fractions from 0.4 to 0.5, magnitudes
// of 2^53 or more, infinities and NaNs).
inline bool small_whole_number(double x, std::uint64_t& whole)
{
    using namespace binary64;
    const std::uint64_t magnitude = std::bit_cast<std::uint64_t>(x) & ~sign_bit;
    // |x| = m × 2^-shift.
    const int shift = exponent_bias + fraction_bits - static_cast<int>(magnitude >> fraction_bits);
    if (shift <= 0) return false;
    if (shift > 60) { // below 2^-7, zero and subnormals included
        whole = 0;
        return true;
    }
    const std::uint64_t m = (magnitude & fraction_mask) | hidden_bit;
    const std::uint64_t i = m >> shift;
    const std::uint64_t f = m & ((std::uint64_t{1} << shift) - 1); // × 2^-shift
    // Without branches, as the fraction is as often above a half as below.
    const std::uint64_t half_or_more = f >> (shift - 1);
    whole = i + half_or_more;
    return half_or_more != 0 || 5 * f < std::uint64_t{2} << shift; // f < 0.4; 5 × f < 2^63
}
