// The whole-number form: the value rounded to a whole number (first to 17
// significant digits, then to the units, halves away from zero), or a short
// exponent form when the digits would not fit in 255 characters. Both
// shorten the packed digits of S to their first k digits, halves away from
// zero, where a dropped 4 counts as a 9 when at least three digits follow
// it: nines up to the last two digits of S, the last but one an 8 or 9.
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/binary64.h"
#include "base/digit_words.h"
#include "base/powers_of_ten_64.h"
#include "real_text/decimal_significand.h"
#include "real_text/real_text.h"
#include "real_text/small_whole_number.h"

namespace {

using binary64::infinity_bits;
using binary64::sign_bit;
constexpr int packed_digits = 17;

// The first k digits of S (0 <= k <= 17) as an integer, rounded up when the
// first dropped digit is 5 or more, or is a 4 that counts as a 9. Being the
// digits d(k+1) ... dn of S, the dropped part R of L = n - k digits counts as
// a 9 when L >= 4 and R is 4, nines, then 8 or 9, then any digit:
// 5 × 10^(L-1) - 20 <= R. The result is 10^k when rounding carried out of d1.
std::uint64_t leading_digits(const packed_significand& s, int k)
{
    const int t = packed_digits - k;
    const std::uint64_t unit = powers_of_ten_64[t];
    const std::uint64_t kept = s.digits / unit;
    const std::uint64_t dropped = s.digits % unit; // R × 10^(17 - n)
    if (t == 0) return kept;
    const std::uint64_t half = unit / 2;
    if (dropped >= half) return kept + 1;
    // A dropped 4 needs R >= 5 × 10^(L-1) - 20, that is
    // dropped >= half - 2 × 10^(18 - n), with 18 - n <= t - 3.
    if (t < 3 || dropped < half - 2 * powers_of_ten_64[t - 3]) return kept;
    const int n = s.count();
    if (n - k < 4) return kept;
    return dropped >= half - 2 * powers_of_ten_64[packed_digits + 1 - n] ? kept + 1 : kept;
}

// Sign position, d1, the separator, d2, "E" and the exponent P - 1 with at
// least three digits, from S shortened to two digits.
short_text exponent_form(bool negative, const packed_significand& s, char separator)
{
    std::uint64_t two = leading_digits(s, 2);
    int point = s.point;
    if (two == 100) {
        two = 10;
        ++point;
    }
    short_text t;
    t.append(negative ? '-' : ' ');
    t.append(static_cast<char>('0' + two / 10));
    t.append(separator);
    t.append(static_cast<char>('0' + two % 10));
    t.append('E');
    const int e = point - 1;
    t.append(e >= 0 ? '+' : '-');
    t.append_decimal(static_cast<unsigned>(e >= 0 ? e : -e), 3);
    return t;
}

} // namespace

short_text whole_real_text(double x, char decimal_separator)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const bool negative = (bits & sign_bit) != 0;
    const std::uint64_t magnitude = bits & ~sign_bit;
    short_text t;
    char* out = t.bytes;
    out[0] = '-';
    const int sign_length = negative ? 1 : 0;
    // Zero and most values below 2^53, without their decimal digits.
    std::uint64_t small;
    if (small_whole_number(x, small)) {
        t.length =
            static_cast<std::uint8_t>(sign_length + write_decimal_digits(out + sign_length, small));
        return t;
    }
    if (magnitude > infinity_bits) {
        t.append("Nan");
        return t;
    }
    if (magnitude == infinity_bits) {
        t.append(negative ? "-Inf" : "+Inf");
        return t;
    }

    const packed_significand s = packed_decimal_significand(x);
    int length;
    if (s.point > packed_digits) {
        // Every digit of S is kept, then zeros up to P digits.
        if (sign_length + s.point > static_cast<int>(short_text::capacity)) {
            return exponent_form(negative, s, decimal_separator);
        }
        length = sign_length + write_decimal_digits(out + sign_length, s.digits);
        std::memset(out + length, '0', static_cast<std::size_t>(s.point - packed_digits));
        length += s.point - packed_digits;
    } else {
        // P digits, rounded; none (the text "0") for a negative P.
        const std::uint64_t whole = s.point < 0 ? 0 : leading_digits(s, s.point);
        length = sign_length + write_decimal_digits(out + sign_length, whole);
    }
    t.length = static_cast<std::uint8_t>(length);
    return t;
}
