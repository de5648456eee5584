// Shortening a decimal significand to its first k digits, as the whole-number
// form and its exponent form need it.
#include "real_text/decimal_significand.h"

decimal_digits round_significand(const decimal_digits& s, int k)
{
    if (k < 0) {
        decimal_digits none;
        none.point = s.point;
        return none;
    }
    const int n = s.count;
    if (k >= n) return s;

    // The first dropped digit decides. A 4 followed by at least three digits,
    // nines up to the last two digits of S, and an 8 or 9 as the last but one
    // counts as a 9.
    int dropped = s.digit[k];
    if (dropped == 4 && k + 4 <= n) {
        bool nines = true;
        for (int i = k + 1; i <= n - 3; ++i)
            if (s.digit[i] != 9) nines = false;
        if (nines && s.digit[n - 2] >= 8) dropped = 9;
    }

    decimal_digits r = s;
    for (int i = k; i < n; ++i) r.digit[i] = 0;
    r.count = k;
    if (dropped >= 5) {
        // Halves away from zero; trailing nines carry and are dropped.
        int i = k - 1;
        while (i >= 0 && r.digit[i] == 9) r.digit[i--] = 0;
        if (i < 0) {
            r.digit[0] = 1;
            r.count = 1;
            ++r.point;
        } else {
            ++r.digit[i];
            r.count = i + 1;
        }
    }
    return r;
}
