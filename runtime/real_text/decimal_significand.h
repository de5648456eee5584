// The decimal significand of a binary64 value: a digit string
// S = d1 d2 ... dn (1 <= n <= 17, rounded to 17 digits, ties to even) and a
// point position P such that the value is about 0.d1 d2 ... dn * 10^P. The
// two text forms of reals are laid out from it.
#pragma once

#include <cstdint>

// S and P in one integer, as the text forms use them: d1 ... d17, with
// zeros for the digits past n, so that 10^16 <= digits < 10^17.
struct packed_significand {
    std::uint64_t digits;
    int point;
    // At most this many of the trailing zeros of `digits` lie past n: the
    // zeros that ended S are not part of it, while zeros among its first 17
    // digits that were rounded off below them are.
    int zeros_past_count;

    // n, from 1 to 17.
    int count() const
    {
        int n = 17;
        for (std::uint64_t d = digits; n > 17 - zeros_past_count && d % 10 == 0; d /= 10) --n;
        return n;
    }
};

// For a finite non-zero value; the sign is ignored.
packed_significand packed_decimal_significand(double x);
