#include "integer_token.h"

namespace {

// The value of a digit byte in any base up to 16, or 16 for a non-digit.
unsigned digit_value(char c)
{
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return 16;
}

} // namespace

// Sign, then an optional base prefix: "$", "x", "X", "0x", "0X" (16), "%" (2),
// "&" (8). Leading zeros are skipped, but never the token's last byte.
bool parse_integer(std::string_view token, std::int64_t& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';

    unsigned base = 10;
    if (i < token.size()) {
        switch (token[i]) {
        case '$':
        case 'x':
        case 'X':
            base = 16;
            ++i;
            break;
        case '%':
            base = 2;
            ++i;
            break;
        case '&':
            base = 8;
            ++i;
            break;
        case '0':
            if (i + 1 < token.size() && (token[i + 1] == 'x' || token[i + 1] == 'X')) {
                base = 16;
                i += 2;
            }
            break;
        default:
            break;
        }
    }
    while (i + 1 < token.size() && token[i] == '0') ++i;
    if (i == token.size()) return false;

    const std::uint64_t limit = base != 10 ? UINT64_MAX
                                : negative ? 9223372036854775808u
                                           : 9223372036854775807u;
    std::uint64_t v = 0;
    for (; i < token.size(); ++i) {
        const unsigned d = digit_value(token[i]);
        if (d >= base) return false;
        if (v > (limit - d) / base) return false;
        v = v * base + d;
    }
    value = static_cast<std::int64_t>(negative ? 0 - v : v);
    return true;
}
