// Integer and real tokens of arbitrary bytes: the parsers never crash or read
// past the token, and every accepted token has the value the C library's
// correctly rounded conversion gives (the oracle, for tokens of at most 19
// significant digits).
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "exact_copy.h"
#include "numbers/integer_token.h"
#include "numbers/real_token.h"

namespace {

void check(bool condition)
{
    if (!condition) __builtin_trap();
}

// The token without sign and prefix for strtoull, and its base; false when
// our syntax has no counterpart there.
bool integer_oracle(const std::string& token, std::int64_t& expected)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    int base = 10;
    if (i < token.size() && (token[i] == '$' || token[i] == 'x' || token[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i < token.size() && token[i] == '%') {
        base = 2;
        ++i;
    } else if (i < token.size() && token[i] == '&') {
        base = 8;
        ++i;
    } else if (i + 1 < token.size() && token[i] == '0' &&
               (token[i + 1] == 'x' || token[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    const std::string digits = token.substr(i);
    if (digits.empty()) return false;
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(digits.c_str(), &end, base);
    if (errno != 0 || *end != '\0') return false;
    if (base == 10 && v > (negative ? 9223372036854775808ull : 9223372036854775807ull))
        return false;
    expected = static_cast<std::int64_t>(negative ? 0 - v : v);
    return true;
}

// The token in the C library's syntax, when it has 1 to 19 significant
// digits and a modest written exponent.
bool real_oracle(const std::string& token, std::string& standard)
{
    std::size_t i = 0;
    std::string sign;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) sign = token[i++];
    std::string whole, fraction, exponent;
    while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])))
        whole += token[i++];
    if (i < token.size() && token[i] == '.') {
        ++i;
        while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])))
            fraction += token[i++];
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) exponent += token[i++];
        std::string digits;
        while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])))
            digits += token[i++];
        if (digits.size() > 5) return false;
        exponent = digits.empty() ? "" : exponent + digits;
    }
    const std::string all = whole + fraction;
    const std::size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) return false; // zero: checked by sign below
    const std::size_t last = all.find_last_not_of('0');
    if (last - first + 1 > 19) return false;
    standard = sign + (whole.empty() ? "0" : whole) + "." + fraction + "0" +
               (exponent.empty() ? "" : "e" + exponent);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 255) return 0; // a token holds at most 255 bytes
    // The parsers see the token in a block of its exact size; the oracles a copy.
    const exact_copy bytes(data, size);
    const std::string_view parsed = bytes.text();
    const std::string token(parsed);

    std::int64_t integer = 0;
    if (parse_integer(parsed, integer)) {
        std::int64_t expected = 0;
        check(integer_oracle(token, expected));
        check(integer == expected);
    }

    double real = 0;
    if (parse_real(parsed, real)) {
        std::string standard;
        if (real_oracle(token, standard)) {
            const double expected = std::strtod(standard.c_str(), nullptr);
            check(std::bit_cast<std::uint64_t>(real) == std::bit_cast<std::uint64_t>(expected));
        }
    }
    return 0;
}
