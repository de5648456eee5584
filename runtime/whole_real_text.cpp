// The whole-number form: the value rounded to a whole number (first to 17
// significant digits, then to the units, halves away from zero), or a short
// exponent form when the digits would not fit in 255 characters.
#include <bit>
#include <cstdint>

#include "decimal_significand.h"
#include "real_text.h"

namespace {

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t infinity_bits = std::uint64_t{0x7ff} << 52;

// "+" or "-" and |e| with at least three digits.
void append_exponent(short_text& t, int e)
{
    t.append(e >= 0 ? '+' : '-');
    t.append_decimal(static_cast<unsigned>(e >= 0 ? e : -e), 3);
}

// Sign position, d1, ".", d2 (or "0"), "E" and the exponent P - 1, from S
// shortened to two digits.
short_text exponent_form(bool negative, const decimal_digits& s)
{
    const decimal_digits r = round_significand(s, 2);
    short_text t;
    t.append(negative ? '-' : ' ');
    t.append(static_cast<char>('0' + r.digit[0]));
    t.append('.');
    t.append(static_cast<char>('0' + (r.count >= 2 ? r.digit[1] : 0)));
    t.append('E');
    append_exponent(t, r.point - 1);
    return t;
}

} // namespace

short_text whole_real_text(double x)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const bool negative = (bits & sign_bit) != 0;
    const std::uint64_t magnitude = bits & ~sign_bit;
    short_text t;
    if (magnitude > infinity_bits) {
        t.append("Nan");
        return t;
    }
    if (magnitude == infinity_bits) {
        t.append(negative ? "-Inf" : "+Inf");
        return t;
    }
    if (magnitude == 0) {
        t.append(negative ? "-0" : "0");
        return t;
    }

    const decimal_digits s = decimal_significand(x);
    const decimal_digits whole = round_significand(s, s.point);
    const bool is_zero = whole.count == 0 || whole.point <= 0;
    const int digits = is_zero ? 1 : whole.point;
    if ((negative ? 1 : 0) + digits > static_cast<int>(short_text::capacity))
        return exponent_form(negative, s);

    // The digits of the shortened S, then zeros up to P digits.
    if (negative) t.append('-');
    if (is_zero) {
        t.append('0');
        return t;
    }
    for (int i = 0; i < whole.count; ++i) t.append(static_cast<char>('0' + whole.digit[i]));
    t.append_repeated('0', static_cast<std::size_t>(whole.point - whole.count));
    return t;
}
