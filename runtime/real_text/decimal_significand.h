// The decimal significand of a binary64 value: a digit string
// S = d1 d2 ... dn and a point position P such that the value is about
// 0.d1 d2 ... dn * 10^P. The two text forms of reals are laid out from it.
#pragma once

#include <cstdint>

struct decimal_digits {
    static constexpr int capacity = 20;

    std::uint8_t digit[capacity] = {}; // digit values 0 to 9, d1 first
    int count = 0;                     // n; 0 stands for zero
    int point = 0;                     // P
};

// S and P of a finite non-zero value, rounded to at most 17 digits, ties to
// even. The sign is ignored. Zero, infinities and NaN give an empty S.
decimal_digits decimal_significand(double x);

// The first k digits of s, rounded with halves away from zero; a 4 followed
// by nines up to the last two digits counts as a 9. An empty S for a
// negative k.
decimal_digits round_significand(const decimal_digits& s, int k);

// The same S and P in one integer, as the text forms use them: d1 ... d17,
// with zeros for the digits past n, so that 10^16 <= digits < 10^17.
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
