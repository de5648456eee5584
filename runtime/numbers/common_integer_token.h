// The integer token of the common shape, read in place in one pass: an
// optional sign and 1 to 19 decimal digits within the limits. Every other
// token (a prefix, leading zeros beyond 19 digits, a value past the limits)
// is left to the full rules of parse_integer. One digit at a time: integer
// tokens are short, the dimensions and sizes of a run.
#pragma once

#include <cstdint>

#include "numbers/decimal_digit.h"

struct common_integer {
    const char* end = nullptr; // null: a token that only the full rules decide
    std::int64_t value = 0;
};

// The token from p (p < end) up to its first byte that is not a digit, or end:
// `end` is that byte's place and `value` is what parse_integer gives the bytes
// before it. The token is those bytes when that byte is a blank or the
// token's end. Reads no byte at or past end.
inline common_integer read_common_integer(const char* p, const char* const end)
{
    const bool negative = *p == '-';
    p += negative || *p == '+' ? 1 : 0;
    const char* const digits = p;
    std::uint64_t v = 0;
    p = take_decimal_digits(p, end, v);
    // With 19 digits at most the value is below 10^19: it has not wrapped.
    if (p == digits || p - digits > 19) return {};
    if (v > (negative ? 9223372036854775808u : 9223372036854775807u)) return {};
    return {p, static_cast<std::int64_t>(negative ? 0 - v : v)};
}
