// The default form: sign position, d1, ".", d2 to d17, "E", exponent sign and
// a three-digit exponent.
#include <bit>
#include <cstdint>

#include "decimal_significand.h"
#include "real_text.h"

namespace {

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t infinity_bits = std::uint64_t{0x7ff} << 52;
constexpr int shown_digits = 17;

// "+" or "-" and |e| with at least three digits.
void append_exponent(short_text& t, int e)
{
    t.append(e >= 0 ? '+' : '-');
    t.append_decimal(static_cast<unsigned>(e >= 0 ? e : -e), 3);
}

} // namespace

short_text default_real_text(double x)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const bool negative = (bits & sign_bit) != 0;
    const std::uint64_t magnitude = bits & ~sign_bit;
    short_text t;
    if (magnitude > infinity_bits) {
        t.append_repeated(' ', 21);
        t.append("Nan");
        return t;
    }
    if (magnitude == infinity_bits) {
        t.append_repeated(' ', 20);
        t.append(negative ? "-Inf" : "+Inf");
        return t;
    }
    t.append(negative ? '-' : ' ');
    if (magnitude == 0) {
        t.append("0.0000000000000000E+000");
        return t;
    }

    // S padded with zeros to 17 digits; the exponent is P - 1.
    const decimal_digits s = decimal_significand(x);
    t.append(static_cast<char>('0' + s.digit[0]));
    t.append('.');
    for (int i = 1; i < shown_digits; ++i)
        t.append(static_cast<char>('0' + (i < s.count ? s.digit[i] : 0)));
    t.append('E');
    append_exponent(t, s.point - 1);
    return t;
}
