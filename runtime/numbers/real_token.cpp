// The real token: the common shape first (common_real_token.h), then the
// full rules of scan_decimal, a byte at a time, for every other token (and
// for the tokenizer alone). With at most 19 digits in all, the digits are M as
// they stand; longer digit strings go through the rules for the 19
// significant digits and the rounding digit.
#include "numbers/real_token.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "base/binary64.h"
#include "numbers/common_real_token.h"
#include "numbers/decimal_digit.h"
#include "numbers/decimal_to_binary.h"
#include "numbers/digit_run.h"

namespace {

constexpr int significant_digit_limit = 19;
constexpr std::int32_t written_exponent_limit = 100000;
constexpr std::int32_t exponent_limit = 1000;

using binary64::infinity_bits;
// The reader's NaN: quiet, with the sign bit set, whatever sign was written.
constexpr std::uint64_t nan_bits = binary64::sign_bit | infinity_bits | (binary64::hidden_bit >> 1);
static_assert(nan_bits == 0xFFF8000000000000u);

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_word(std::string_view rest, std::string_view word)
{
    if (rest.size() != word.size()) return false;
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (upper(rest[i]) != word[i]) return false;
    return true;
}

bool rounds_up(std::uint64_t m, unsigned rounding_digit, bool later_non_zero)
{
    return rounding_digit > 5 || (rounding_digit == 5 && (later_non_zero || (m & 1) != 0));
}

// value := value × 10^count + the value of the `count` digits from d, all of
// them digits: eight at a time, then one at a time.
const char* take_known_digits(const char* d, std::ptrdiff_t count, std::uint64_t& value)
{
    for (; count >= 8; count -= 8, d += 8)
        value = value * 100000000 + eight_digit_value(load_word(d));
    for (; count > 0; --count, ++d) value = value * 10 + decimal_digit_value(*d);
    return d;
}

// Whether a digit of [d, d_end), all of them digits, is not a zero.
bool any_non_zero_digit(const char* d, const char* d_end)
{
    for (; d_end - d >= 8; d += 8)
        if (load_word(d) != eight_zero_digits) return true;
    for (; d < d_end; ++d)
        if (*d != '0') return true;
    return false;
}

} // namespace

// The significant digits S start at the first non-zero digit; M is their
// first 19, raised by 1 when the 20th is above 5, or is 5 and either a later
// digit is non-zero or M is odd. With L leading zeros, the exponent is
// (integer digits − L) − (digits of S in M).
significant_digits long_significand(const char* integer, const char* integer_end,
                                    const char* fraction, const char* fraction_end)
{
    const auto integer_count = static_cast<std::int32_t>(integer_end - integer);
    const char* p = integer;
    while (p < integer_end && *p == '0') ++p;
    const char* q = fraction;
    if (p == integer_end)
        while (q < fraction_end && *q == '0') ++q;
    const auto leading_zeros = static_cast<std::int32_t>((p - integer) + (q - fraction));

    // S is the rest of the integer digits, then the fraction digits.
    std::uint64_t m = 0;
    const std::ptrdiff_t from_integer =
        std::min<std::ptrdiff_t>(integer_end - p, significant_digit_limit);
    p = take_known_digits(p, from_integer, m);
    const std::ptrdiff_t from_fraction =
        std::min<std::ptrdiff_t>(fraction_end - q, significant_digit_limit - from_integer);
    q = take_known_digits(q, from_fraction, m);
    const auto in_m = static_cast<std::int32_t>(from_integer + from_fraction);
    if (p < integer_end || q < fraction_end) {
        // The rounding digit, then the later digits, which count only by being non-zero.
        const char*& next = p < integer_end ? p : q;
        const unsigned rounding_digit = decimal_digit_value(*next++);
        const bool later_non_zero =
            any_non_zero_digit(p, integer_end) || any_non_zero_digit(q, fraction_end);
        if (rounds_up(m, rounding_digit, later_non_zero)) ++m;
    }
    return {m, integer_count - leading_zeros - in_m};
}

namespace {

// Digits, then optionally "." and digits, then optionally "E" or "e", an
// optional sign and digits, from p (after the token's sign) to the end.
bool scan_unsigned(const char* const start, const char* const end, decimal_real& result)
{
    std::uint64_t m = 0;
    const char* const integer_end = take_decimal_digits(start, end, m);
    // Without a point the fraction's run starts at a non-digit and is empty.
    const char* const fraction = integer_end + (integer_end < end && *integer_end == '.' ? 1 : 0);
    const char* p = take_decimal_digits(fraction, end, m);
    const char* const fraction_end = p;
    const auto fraction_digits = static_cast<std::int32_t>(fraction_end - fraction);

    std::int32_t written = 0;
    bool written_negative = false;
    if (p < end && (*p | 0x20) == 'e') {
        ++p;
        if (p == end) return false; // "1e": the exponent needs at least one more byte
        written_negative = *p == '-';
        p += written_negative || *p == '+' ? 1 : 0;
        // Its digits count while the value is below the limit.
        for (unsigned d; p < end && (d = decimal_digit_value(*p)) <= 9; ++p)
            if (written < written_exponent_limit) written = written * 10 + static_cast<int>(d);
    }
    if (p != end) return false;

    std::int32_t exponent = -fraction_digits;
    if ((integer_end - start) + fraction_digits > significant_digit_limit) {
        const significant_digits digits =
            long_significand(start, integer_end, fraction, fraction_end);
        m = digits.m;
        exponent = digits.exponent;
    }
    if (written >= written_exponent_limit) {
        exponent = written_negative ? -exponent_limit : exponent_limit;
    } else {
        exponent += written_negative ? -written : written;
        if (exponent >= exponent_limit) exponent = exponent_limit;
        if (exponent <= -exponent_limit) exponent = -exponent_limit;
    }
    result.significand = m;
    result.exponent = exponent;
    return true;
}

// The sign, then the unsigned decimal.
bool scan_decimal(std::string_view token, decimal_real& result)
{
    const char* p = token.data();
    const char* const end = p + token.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == end) return false;
    if (!scan_unsigned(p, end, result)) return false;
    result.negative = negative;
    return true;
}

// "Inf" or "Nan" in any case, after an optional sign: the tokens that are no
// decimal but still a real.
bool parse_word(std::string_view token, double& value)
{
    const bool negative = !token.empty() && token.front() == '-';
    if (!token.empty() && (negative || token.front() == '+')) token.remove_prefix(1);
    if (is_word(token, "INF")) {
        value = binary64::with_sign(negative, infinity_bits);
        return true;
    }
    if (is_word(token, "NAN")) {
        value = std::bit_cast<double>(nan_bits);
        return true;
    }
    return false;
}

} // namespace

bool scan_decimal_real(std::string_view token, decimal_real& result)
{
    return scan_decimal(token, result);
}

namespace {

// Every token by the full rules.
[[gnu::noinline]] bool parse_real_in_full(std::string_view token, double& value)
{
    decimal_real decimal;
    if (!scan_decimal(token, decimal)) [[unlikely]]
        return parse_word(token, value);
    if (decimal.significand == 0 || decimal.exponent == -exponent_limit)
        value = binary64::with_sign(decimal.negative, 0);
    else if (decimal.exponent == exponent_limit)
        value = binary64::with_sign(decimal.negative, infinity_bits);
    else
        value = decimal_to_binary(decimal.significand, decimal.exponent, decimal.negative);
    return true;
}

} // namespace

bool parse_real(std::string_view token, double& value)
{
    if (!token.empty()) [[likely]] {
        const char* const end = token.data() + token.size();
        const common_real common = read_common_real(token.data(), end);
        if (common.end == end) [[likely]] {
            value = common.value;
            return true;
        }
    }
    return parse_real_in_full(token, value);
}
