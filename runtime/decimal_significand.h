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
