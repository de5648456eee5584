// The real token is read eight bytes at a time: a run of digits is found by
// the first non-digit byte of a word and taken as a number in a few
// multiplications, so that its length costs no branch. With at most 19
// digits in all, the digits are M as they stand; longer digit strings go
// through the rules for the 19 significant digits and the rounding digit.
#include "numbers/real_token.h"

#include <bit>
#include <cstring>

#include "base/binary64.h"
#include "base/digit_words.h"
#include "base/powers_of_ten_64.h"
#include "numbers/decimal_to_binary.h"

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

// The token's bytes from any position p up to its end, eight at a time,
// with zero bytes (which are not digits) past the end, and no read past it.
// Two ways, chosen once per token: a token of 8 bytes or more is read at p,
// or at its last eight bytes and shifted when fewer are left (a branch that
// follows the token's shape); a shorter one is held whole in a word, and
// every position is a shift.
class long_token_words {
  public:
    explicit long_token_words(const char* end) : last_(end - 8) {}

    std::uint64_t at(const char* p) const
    {
        return p <= last_ ? load_word(p) : load_tail(p, last_ + 8);
    }

  private:
    const char* last_;
};

class short_token_words {
  public:
    // A token of 1 to 7 bytes.
    short_token_words(const char* begin, const char* end)
        : begin_(begin), bytes_(load_short(begin, end))
    {
    }

    std::uint64_t at(const char* p) const { return bytes_ >> (8 * (p - begin_)); }

  private:
    const char* begin_;
    std::uint64_t bytes_;
};

// The run of digits at p: m := m × 10^length + its value (m wraps past 19
// digits); returns where the run ends, at the first non-digit of a word.
template <class token_words>
[[gnu::always_inline]] inline const char* digit_run(const token_words& words, const char* p,
                                                    std::uint64_t& m)
{
    for (;;) {
        const std::uint64_t v = words.at(p) ^ eight_zero_digits;
        const std::uint64_t non_digits = non_digit_bits(v);
        if (non_digits == 0) {
            m = m * 100000000 + eight_digit_value(v);
            p += 8;
            continue;
        }
        // n < 8 leading digits.
        const unsigned n = static_cast<unsigned>(std::countr_zero(non_digits)) >> 3;
        m = m * powers_of_ten_64[n] + leading_digit_value(v, n);
        return p + n;
    }
}

bool rounds_up(std::uint64_t m, unsigned rounding_digit, bool later_non_zero)
{
    return rounding_digit > 5 || (rounding_digit == 5 && (later_non_zero || (m & 1) != 0));
}

// M and its decimal exponent for more than 19 digits, the integer digits
// [integer, integer_end) and the fraction digits [fraction, fraction_end).
// The significant digits S start at the first non-zero digit; M is their
// first 19, raised by 1 when the 20th is above 5, or is 5 and either a later
// digit is non-zero or M is odd. With L leading zeros, the exponent is
// (integer digits − L) − (digits of S in M), which is what skipping the
// zeros after the point, adding one for each integer digit after the 19th
// and subtracting one for each fraction digit among the first 19 gives.
std::uint64_t long_significand(const char* integer, const char* integer_end, const char* fraction,
                               const char* fraction_end, std::int32_t& exponent)
{
    const auto integer_count = static_cast<std::int32_t>(integer_end - integer);
    const char* p = integer;
    while (p < integer_end && *p == '0') ++p;
    const char* q = fraction;
    if (p == integer_end)
        while (q < fraction_end && *q == '0') ++q;
    const auto leading_zeros = static_cast<std::int32_t>((p - integer) + (q - fraction));
    const auto from_integer = static_cast<std::size_t>(integer_end - p);
    const auto from_fraction = static_cast<std::size_t>(fraction_end - q);
    const std::size_t significant = from_integer + from_fraction;

    // The first 19 digits of S and the rounding digit without the point,
    // followed by zero digits for the whole words read below.
    constexpr std::size_t kept = significant_digit_limit + 1;
    char digits[kept + 8];
    const std::size_t kept_integer = from_integer < kept ? from_integer : kept;
    const std::size_t kept_fraction =
        from_fraction < kept - kept_integer ? from_fraction : kept - kept_integer;
    std::memcpy(digits, p, kept_integer);
    std::memcpy(digits + kept_integer, q, kept_fraction);
    std::memset(digits + kept_integer + kept_fraction, '0',
                sizeof digits - kept_integer - kept_fraction);

    // The 19 digits from the first significant one, and their share of S.
    std::uint64_t m = eight_digit_value(load_word(digits) ^ eight_zero_digits);
    m = m * 100000000 + eight_digit_value(load_word(digits + 8) ^ eight_zero_digits);
    for (std::size_t k = 16; k < significant_digit_limit; ++k)
        m = m * 10 + decimal_digit_value(digits[k]);
    std::size_t in_m = significant_digit_limit;
    if (significant < in_m) {
        for (; in_m > significant; --in_m) m /= 10;
    } else if (significant > in_m) {
        const unsigned rounding_digit = decimal_digit_value(digits[significant_digit_limit]);
        // The digits after the rounding digit count only by being non-zero.
        bool later_non_zero = false;
        for (const char* r = p + kept_integer; r < integer_end; ++r) later_non_zero |= *r != '0';
        for (const char* r = q + kept_fraction; r < fraction_end; ++r) later_non_zero |= *r != '0';
        if (rounds_up(m, rounding_digit, later_non_zero)) ++m;
    }
    exponent = integer_count - leading_zeros - static_cast<std::int32_t>(in_m);
    return m;
}

// Digits, then optionally "." and digits, then optionally "E" or "e", an
// optional sign and digits, from p (after the token's sign) to the end.
template <class token_words>
[[gnu::always_inline]] inline bool scan_unsigned(const char* const start, const char* const end,
                                                 const token_words& words, decimal_real& result)
{
    std::uint64_t m = 0;
    const char* const integer_end = digit_run(words, start, m);
    // Without a point the fraction's run starts at a non-digit and is empty.
    const char* const fraction = integer_end + (integer_end < end && *integer_end == '.' ? 1 : 0);
    const char* p = digit_run(words, fraction, m);
    const char* const fraction_end = p;
    const auto fraction_digits = static_cast<std::int32_t>(fraction_end - fraction);

    std::int32_t written = 0;
    bool written_negative = false;
    if (p < end && (*p | 0x20) == 'e') {
        ++p;
        if (p == end) return false; // "1e": the exponent needs at least one more byte
        written_negative = *p == '-';
        p += written_negative || *p == '+' ? 1 : 0;
        std::uint64_t value = 0;
        const char* const digits = p;
        p = digit_run(words, digits, value);
        // Its digits count while the value is below 100000; eight digits or
        // fewer are taken whole, which is the same.
        if (p - digits > 8) {
            value = 0;
            for (const char* d = digits; d < p; ++d)
                if (value < written_exponent_limit) value = value * 10 + decimal_digit_value(*d);
        }
        written = value < written_exponent_limit ? static_cast<std::int32_t>(value)
                                                 : written_exponent_limit;
    }
    if (p != end) return false;

    std::int32_t exponent = -fraction_digits;
    if ((integer_end - start) + fraction_digits > significant_digit_limit)
        m = long_significand(start, integer_end, fraction, fraction_end, exponent);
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

// The sign and the dispatch by length, for both entry points below.
[[gnu::always_inline]] inline bool scan_decimal(std::string_view token, decimal_real& result)
{
    const char* p = token.data();
    const char* const end = p + token.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == end) return false;
    const bool valid = token.size() >= 8
                           ? scan_unsigned(p, end, long_token_words(end), result)
                           : scan_unsigned(p, end, short_token_words(token.data(), end), result);
    if (!valid) return false;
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

bool parse_real(std::string_view token, double& value)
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
