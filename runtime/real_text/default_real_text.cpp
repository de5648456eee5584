// The default form: sign position, d1, ".", d2 to d17, "E", exponent sign and
// a three-digit exponent, written straight from the packed digits: d1, then
// two groups of eight.
#include <bit>
#include <cstdint>

#include "base/binary64.h"
#include "base/digit_words.h"
#include "real_text/decimal_significand.h"
#include "real_text/real_text.h"

using binary64::infinity_bits;
using binary64::sign_bit;

short_text default_real_text(double x)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const bool negative = (bits & sign_bit) != 0;
    const std::uint64_t magnitude = bits & ~sign_bit;
    short_text t;
    if (magnitude >= infinity_bits) {
        t.append_repeated(' ', 20);
        t.append(magnitude > infinity_bits ? " Nan" : negative ? "-Inf" : "+Inf");
        return t;
    }
    if (magnitude == 0) {
        t.append(negative ? '-' : ' ');
        t.append("0.0000000000000000E+000");
        return t;
    }

    // S padded with zeros to 17 digits is the packed digits; the exponent is
    // P - 1, from -324 to 308.
    const packed_significand s = packed_decimal_significand(x);
    const std::uint64_t first = s.digits / 10000000000000000u;
    const std::uint64_t rest = s.digits % 10000000000000000u;
    char* out = t.bytes;
    out[0] = negative ? '-' : ' ';
    out[1] = static_cast<char>('0' + first);
    out[2] = '.';
    store_word(out + 3, eight_digit_text(static_cast<std::uint32_t>(rest / 100000000)));
    store_word(out + 11, eight_digit_text(static_cast<std::uint32_t>(rest % 100000000)));
    const int e = s.point - 1;
    const unsigned magnitude_of_e = static_cast<unsigned>(e >= 0 ? e : -e);
    out[19] = 'E';
    out[20] = e >= 0 ? '+' : '-';
    out[21] = static_cast<char>('0' + magnitude_of_e / 100);
    out[22] = static_cast<char>('0' + magnitude_of_e / 10 % 10);
    out[23] = static_cast<char>('0' + magnitude_of_e % 10);
    t.length = 24;
    return t;
}
