// The integer token: the common shape first (common_integer_token.h), then
// the full rules, a byte at a time, for every other token.
#include "numbers/integer_token.h"

#include "numbers/common_integer_token.h"
#include "numbers/decimal_digit.h"

namespace {

// The value of a digit byte in any base up to 16, or 16 for a non-digit.
constexpr auto digit_values = [] {
    struct table {
        std::uint8_t value[256];
    } t{};
    for (int c = 0; c < 256; ++c) {
        t.value[c] = c >= '0' && c <= '9'   ? static_cast<std::uint8_t>(c - '0')
                     : c >= 'A' && c <= 'F' ? static_cast<std::uint8_t>(c - 'A' + 10)
                     : c >= 'a' && c <= 'f' ? static_cast<std::uint8_t>(c - 'a' + 10)
                                            : 16;
    }
    return t;
}();

unsigned digit_value(char c)
{
    return digit_values.value[static_cast<unsigned char>(c)];
}

// Sign, then an optional base prefix: "$", "x", "X", "0x", "0X" (16), "%" (2),
// "&" (8). Leading zeros are skipped, but never the token's last byte.
[[gnu::noinline]] bool parse_integer_in_full(std::string_view token, std::int64_t& value)
{
    const char* p = token.data();
    const char* const end = p + token.size();
    const bool negative = *p == '-';
    p += negative || *p == '+' ? 1 : 0;

    std::uint64_t v = 0;
    unsigned shift = 0; // log2 of the base, 0 for base 10
    if (p < end) {
        switch (*p) {
        case '$':
        case 'x':
        case 'X':
            shift = 4;
            ++p;
            break;
        case '%':
            shift = 1;
            ++p;
            break;
        case '&':
            shift = 3;
            ++p;
            break;
        case '0':
            if (end - p >= 2 && (p[1] == 'x' || p[1] == 'X')) {
                shift = 4;
                p += 2;
            }
            break;
        default:
            break;
        }
    }
    while (end - p > 1 && *p == '0') ++p;
    if (p == end) return false;

    if (shift == 0) {
        // A 20th digit after the zeros, or any other byte, is invalid: the
        // value would be at least 10^19, above both limits. With 19 digits at
        // most the value is below 10^19, so it does not wrap.
        if (end - p > 19 || take_decimal_digits(p, end, v) != end) return false;
        if (v > (negative ? 9223372036854775808u : 9223372036854775807u)) return false;
    } else {
        // Up to 2^64 - 1: shifting must not push out a set bit.
        const unsigned base = 1u << shift;
        const std::uint64_t largest_before_shift = ~std::uint64_t{0} >> shift;
        for (; p < end; ++p) {
            const unsigned d = digit_value(*p);
            if (d >= base || v > largest_before_shift) return false;
            v = (v << shift) | d;
        }
    }
    value = static_cast<std::int64_t>(negative ? 0 - v : v);
    return true;
}

} // namespace

bool parse_integer(std::string_view token, std::int64_t& value)
{
    if (token.empty()) return false;
    const char* const end = token.data() + token.size();
    const common_integer common = read_common_integer(token.data(), end);
    if (common.end == end) [[likely]] {
        value = common.value;
        return true;
    }
    return parse_integer_in_full(token, value);
}
