/*
 * Turns the text of a real number into a binary64 value. parse_real matches the words INF and NAN
 * itself and hands other tokens to scan_decimal_real, which reduces them to a sign, a whole
 * significand and a power of ten. The scan feeds digits to significand_builder while adjusting the
 * exponent for the point, then adds the written exponent and clamps the sum to ±1000. parse_real
 * takes those two end values as zero and infinity and leaves the rest to decimal_to_binary. Both
 * functions return false for a token they reject, with their output unwritten.
 */
#include "real_token.h"

#include <bit>

#include "decimal_to_binary.h"

namespace {

// The largest 19-digit significand, 10^19 - 1, and the 10^19 that rounding it up gives are both
// below 2^64.
constexpr int significant_digit_limit = 19;
constexpr std::int32_t written_exponent_limit = 100000;
constexpr std::int32_t exponent_limit = 1000;

constexpr std::uint64_t sign_bit = 0x8000000000000000u;
constexpr std::uint64_t infinity_bits = 0x7FF0000000000000u;
// The reader's NaN: quiet, with the sign bit set, whatever sign was written.
constexpr std::uint64_t nan_bits = 0xFFF8000000000000u;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only rest is folded to upper case, so word must be given in capitals; the whole length has to
// match.
bool is_word(std::string_view rest, std::string_view word)
{
    if (rest.size() != word.size()) return false;
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (upper(rest[i]) != word[i]) return false;
    return true;
}

double signed_value(bool negative, std::uint64_t magnitude_bits)
{
    return std::bit_cast<double>(negative ? magnitude_bits | sign_bit : magnitude_bits);
}

// Accumulates the significant digits into M: the first 19 form M, the 20th
// rounds it (ties to even), later ones only count by being non-zero.
struct significand_builder {
    std::uint64_t m = 0;
    int digits = 0;
    int rounding_digit = 0;
    bool later_non_zero = false;

    void add(int d)
    {
        if (digits < significant_digit_limit)
            m = m * 10 + static_cast<unsigned>(d);
        else if (digits == significant_digit_limit)
            rounding_digit = d;
        else if (d != 0)
            later_non_zero = true;
        ++digits;
    }

    std::uint64_t rounded() const
    {
        // 12345678901234567895 leaves m = 1234567890123456789 and a rounding digit of 5; m is odd,
        // so it becomes 1234567890123456790, with exponent 1 from the scan.
        const bool up =
            rounding_digit > 5 || (rounding_digit == 5 && (later_non_zero || (m & 1) != 0));
        return up ? m + 1 : m;
    }
};

} // namespace

bool scan_decimal_real(std::string_view token, decimal_real& result)
{
    std::size_t i = 0;
    const std::size_t n = token.size();
    bool negative = false;
    if (i < n && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    if (i == n) return false;
    if (!is_digit(token[i]) && token[i] != '.' && token[i] != 'E' && token[i] != 'e') return false;

    significand_builder digits;
    std::int32_t exponent = 0;
    for (; i < n && is_digit(token[i]); ++i) {
        const int d = token[i] - '0';
        if (digits.digits == 0 && d == 0) continue; // leading zeros
        // A digit past the 19th is not in m, so each one raises the power of ten instead.
        if (digits.digits >= significant_digit_limit) ++exponent;
        digits.add(d);
    }
    if (i < n && token[i] == '.') {
        for (++i; i < n && is_digit(token[i]); ++i) {
            const int d = token[i] - '0';
            if (digits.digits == 0 && d == 0) {
                --exponent; // a zero between the point and the first significant digit
                continue;
            }
            // For 0.0012 the two zeros give -2 and the digits 1 and 2 bring it to -4: 12 × 10^-4.
            if (digits.digits < significant_digit_limit) --exponent;
            digits.add(d);
        }
    }
    std::int32_t written = 0;
    bool written_negative = false;
    if (i < n && (token[i] == 'E' || token[i] == 'e')) {
        ++i;
        if (i == n) return false; // "1e": the exponent needs at least one more byte
        if (token[i] == '+' || token[i] == '-') written_negative = token[i++] == '-';
        // Growth stops at six digits, which keeps written within 32 bits, but the remaining digits
        // are still consumed so that the end-of-token test passes.
        for (; i < n && is_digit(token[i]); ++i)
            if (written < written_exponent_limit) written = written * 10 + (token[i] - '0');
    }
    if (i != n) return false;

    if (written >= written_exponent_limit) {
        exponent = written_negative ? -exponent_limit : exponent_limit;
    } else {
        exponent += written_negative ? -written : written;
        if (exponent >= exponent_limit) exponent = exponent_limit;
        if (exponent <= -exponent_limit) exponent = -exponent_limit;
    }
    result.negative = negative;
    result.significand = digits.rounded();
    result.exponent = exponent;
    return true;
}

bool parse_real(std::string_view token, double& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    if (i == token.size()) return false;
    const char first = token[i];
    if (!is_digit(first) && first != '.' && first != 'E' && first != 'e') {
        const std::string_view word = token.substr(i);
        if (is_word(word, "INF")) {
            value = signed_value(negative, infinity_bits);
            return true;
        }
        if (is_word(word, "NAN")) {
            value = std::bit_cast<double>(nan_bits);
            return true;
        }
        return false;
    }

    decimal_real decimal;
    if (!scan_decimal_real(token, decimal)) return false;
    // The zero test comes first so that 0E100000 is zero, not infinity. With a significand from 1
    // to 10^19, an exponent of -1000 lies far below the smallest subnormal and 1000 far above the
    // largest finite value.
    if (decimal.significand == 0 || decimal.exponent == -exponent_limit)
        value = signed_value(decimal.negative, 0);
    else if (decimal.exponent == exponent_limit)
        value = signed_value(decimal.negative, infinity_bits);
    else
        value = decimal_to_binary(decimal.significand, decimal.exponent, decimal.negative);
    return true;
}
