// The real token of the common shape, read in place in one pass and converted
// inline, so that the input channel's read makes no call for it: digits, an
// optional point and fraction digits, and an optional exponent of one to four
// digits. Every other shape is left to the full rules of parse_real.
#pragma once

#include <cstdint>

#include "base/binary64.h"
#include "numbers/decimal_to_binary.h"
#include "numbers/digit_run.h"

struct common_real {
    const char* end = nullptr; // null: a shape that only the full rules decide
    double value = 0;
};

// M and its decimal exponent for more than 19 digits, the integer digits
// [integer, integer_end) and the fraction digits [fraction, fraction_end), by
// the rules of the 19 significant digits and the rounding digit.
struct significant_digits {
    std::uint64_t m;
    std::int32_t exponent;
};
significant_digits long_significand(const char* integer, const char* integer_end,
                                    const char* fraction, const char* fraction_end);

// The token from p (p < end) up to the first byte that cannot continue the
// common shape, or end: `end` is that byte's place and `value` is what
// parse_real gives the bytes before it. The token is those bytes when that
// byte is a blank or the token's end. Reads no byte at or past end.
//
// Without digits before the exponent (".", "e5", a sign alone, the words), or
// with none or more than four after "E", the result is null. The exponent's
// clamps change nothing here: decimal_to_binary gives zero and infinity
// beyond them.
[[gnu::always_inline]] inline common_real read_common_real(const char* p, const char* const end)
{
    constexpr std::int32_t significant_digit_limit = 19;
    constexpr std::ptrdiff_t exponent_digit_limit = 4;

    const bool negative = *p == '-';
    p += negative || *p == '+' ? 1 : 0;
    const char* const integer = p;
    std::uint64_t m = 0;
    p = take_digit_run(p, end, m);
    const char* const integer_end = p;
    const char* fraction = p;
    if (p < end && *p == '.') {
        fraction = ++p;
        p = take_digit_run(p, end, m);
    }
    const char* const fraction_end = p;
    const auto integer_digits = static_cast<std::int32_t>(integer_end - integer);
    const auto fraction_digits = static_cast<std::int32_t>(fraction_end - fraction);
    if (integer_digits + fraction_digits == 0) return {};

    std::int32_t written = 0;
    if (p < end && (*p | 0x20) == 'e') {
        if (++p == end) return {};
        const bool written_negative = *p == '-';
        p += written_negative || *p == '+' ? 1 : 0;
        const char* const digits = p;
        std::uint64_t w = 0;
        p = take_decimal_digits(p, end, w);
        if (p == digits || p - digits > exponent_digit_limit) return {};
        written = written_negative ? -static_cast<std::int32_t>(w) : static_cast<std::int32_t>(w);
    }

    std::int32_t exponent = -fraction_digits;
    if (integer_digits + fraction_digits > significant_digit_limit) [[unlikely]] {
        const significant_digits digits =
            long_significand(integer, integer_end, fraction, fraction_end);
        m = digits.m;
        exponent = digits.exponent;
    }
    // A zero significand gives zero with the sign.
    return {p, decimal_to_binary(m, exponent + written, negative)};
}
