// The whole-number form's number found from the bits alone, for most values
// below 2^52: there the integer part i and the fraction f of |x| are exact
// in 64 bits. The form rounds first to 17 significant digits, then to the
// units, halves away from zero, where a dropped 4 counts as a 9 only when a 9
// follows it and an 8 or a 9 after that (from 0.498 on). Both steps keep the
// order of values, and the first keeps i + 0.5 as it is, and i + 0.49 too
// for i below 10^15 (17 digits or fewer). So f >= 0.5 gives i + 1, and
// f < 0.49 leaves a 4 with at most an 8 after it, or less than a 4, and gives
// i; from 2^49 on (above 10^15 too) f is a multiple of 1/8, so f < 0.49 is
// f <= 0.375, which the first step takes at most to i + 0.4. The fractions
// from 0.49 to 0.5 take the long way.
#pragma once

#include <bit>
#include <cstdint>

#include "base/binary64.h"

// The magnitude of the whole number that whole_real_text(x) writes; false
// when it is not found this way (the fractions from 0.49 to 0.5,
// magnitudes of 2^52 or more, infinities and NaNs).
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
    // f < 0.49, in 128 bits: 100 × f < 49 × 2^shift.
    const bool below = 100 * static_cast<unsigned __int128>(f) < static_cast<unsigned __int128>(49)
                                                                     << shift;
    return half_or_more != 0 || below;
}
