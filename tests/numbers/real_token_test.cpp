/*
 * Holds parse_real and scan_decimal_real to the token syntax in two ways: tables of tokens with
 * their expected results, and a long run of random tokens judged by a slower second
 * implementation. In that run reference_scan splits a token into sign, significand and decimal
 * exponent, value_by_the_rules turns these into the bits of a double, and both functions under
 * test must agree. A refused token must also leave the caller's double as it was, which the tests
 * see by presetting it to 42.0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "numbers/decimal_to_binary.h"
#include "numbers/real_token.h"

namespace {

// Comparing bits instead of doubles tells -0 from 0, which == calls equal, and lets a NaN match
// itself, which == never does.
std::uint64_t bits(double x)
{
    return std::bit_cast<std::uint64_t>(x);
}

struct real_case {
    const char* token;
    bool valid;
    std::uint64_t value_bits;
};

constexpr std::uint64_t positive_infinity = 0x7FF0000000000000u;
constexpr std::uint64_t negative_infinity = 0xFFF0000000000000u;
// A quiet NaN with the sign bit set. The table expects these same bits for nan, +nan and -nan, so
// the sign written in the token has no effect on the result.
constexpr std::uint64_t reader_nan = 0xFFF8000000000000u;
constexpr std::uint64_t negative_zero = 0x8000000000000000u;

// Some tokens without a digit still count as numbers: "." and "e5" give 0, and "1e+" is 1 with an
// exponent of 0. A token that ends right after its leading sign or its e is refused, as "+" and
// "1e" are.
const real_case real_cases[] = {
    {"2.5", true, bits(2.5)},
    {".5", true, bits(0.5)},
    {"5.", true, bits(5.0)},
    {"1e3", true, bits(1000.0)},
    {"1E3", true, bits(1000.0)},
    {"1e+3", true, bits(1000.0)},
    {"-2.5e-3", true, bits(-0.0025)},
    {"0.1", true, bits(0.1)},
    {"-0", true, negative_zero},
    {".", true, 0},
    {"-.", true, negative_zero},
    {"e5", true, 0},
    {"1e+", true, bits(1.0)},
    {"1e-", true, bits(1.0)},
    {"inf", true, positive_infinity},
    {"INF", true, positive_infinity},
    {"+Inf", true, positive_infinity},
    {"-inf", true, negative_infinity},
    {"nan", true, reader_nan},
    {"NaN", true, reader_nan},
    {"-nan", true, reader_nan},
    {"+nan", true, reader_nan},
    {"1e308", true, bits(1e308)},
    {"1e309", true, positive_infinity},
    {"1e99999999", true, positive_infinity},
    {"-1e309", true, negative_infinity},
    {"1e-320", true, bits(1e-320)},
    {"1e-330", true, 0},
    {"-1e-330", true, negative_zero},
    {"0e99999", true, 0},
    {"12345678901234567890123", true, bits(1234567890123456789e4)},
    {"9007199254740993.0000000001", true, bits(9007199254740992.0)},
    {"0.000000000000000000000000000001234", true, bits(1.234e-30)},
    {"1e-99999", true, 0},
    {"1e99999999999999999999", true, positive_infinity}, // 20 exponent digits
    {"-1e-99999999999999999999", true, negative_zero},
    {"000000000000000000000000000000000001", true, bits(1.0)},
    // The common shape's edges: 19 digits as they stand, the 20th a rounding
    // digit; exponents of four digits, and of five, which the full rules take.
    {"1234567890123456789", true, bits(1234567890123456789.0)},
    {"-9999999999999999999", true, bits(-9999999999999999999.0)},
    {"12345678901234567891", true, bits(1234567890123456789e1)},
    {"1234567890.1234567895", true, bits(1234567890.123456790)},
    {"99999999999999999995", true, bits(1e20)},
    {"0.00000000000000000000000000001", true, bits(1e-29)},
    {"1.5e0300", true, bits(1.5e300)},
    {"1.5e00300", true, bits(1.5e300)},
    {"-2.5E-0004", true, bits(-2.5e-4)},
    {"1e9999", true, positive_infinity},
    {"1e4294967297", true, positive_infinity}, // 2^32 + 1: no 32-bit wrap
    {"-1e-9999", true, negative_zero},
    {"9007199254740993e22", true, bits(9007199254740993e22)},
    {"9007199254740992e-22", true, bits(9007199254740992e-22)},
    {"12345678.12345678", true, bits(12345678.12345678)},
    // Bytes next to the digits' range, within eight bytes of digits.
    {"1234567:9", false, 0},
    {"1234567/9", false, 0},
    {"1234567\xB5"
     "9",
     false, 0},
    {"1.234567\x80"
     "9",
     false, 0},
    {"2,5", false, 0},
    {"1:5", false, 0}, // ':' is the byte after '9'
    {"2.:", false, 0},
    {"abc", false, 0},
    {"infinity", false, 0},
    {"1e", false, 0},
    {"e", false, 0},
    {"1.2.3", false, 0},
    {"1e3.2", false, 0},
    {"1e+-3", false, 0},
    {"$10", false, 0},
    {"0x10", false, 0},
    {"+", false, 0},
    {"-", false, 0},
    {"", false, 0},
    {"3x", false, 0},
    {"--1", false, 0},
};

TEST(RealToken, FollowsTheSyntax)
{
    for (const real_case& c : real_cases) {
        double value = 42.0;
        EXPECT_EQ(parse_real(c.token, value), c.valid) << c.token;
        EXPECT_EQ(bits(value), c.valid ? c.value_bits : bits(42.0)) << c.token;
    }
}

// The 20th significant digit rounds the first 19 (ties to even); the value of
// the rounded 19 digits is then converted exactly.
TEST(RealToken, NineteenSignificantDigitsAndTheRoundingDigit)
{
    struct scan_case {
        const char* token;
        std::uint64_t significand;
        std::int32_t exponent;
    };
    // Two rows traced: 1234567890123456788500 has 22 digits, so the exponent is 3, and the dropped
    // 500 is an exact tie that leaves the even 8 alone; with 501 it rounds up to 9.
    // 9999999999999999999.5 rounds up to 10^19, a 20-digit significand that still fits in 64
    // unsigned bits.
    const scan_case cases[] = {
        {"12345678901234567890123", 1234567890123456789u, 4},
        {"1234567890123456788500", 1234567890123456788u, 3},
        {"1234567890123456788501", 1234567890123456789u, 3},
        {"1234567890123456789500", 1234567890123456790u, 3},
        {"9999999999999999999.5", 10000000000000000000u, 0},
        {"0.0012345678901234567891", 1234567890123456789u, -21},
        {"1.5e100000", 15, 1000},
        {"1e-100000", 1, -1000},
        {"1e999", 1, 999},
        {"10e999", 10, 999},
        {"1e1000", 1, 1000},
        {"0.1e-999", 1, -1000},
        {"1e000000000000000000000003", 1, 3},
    };
    for (const scan_case& c : cases) {
        decimal_real d;
        ASSERT_TRUE(scan_decimal_real(c.token, d)) << c.token;
        EXPECT_EQ(d.significand, c.significand) << c.token;
        EXPECT_EQ(d.exponent, c.exponent) << c.token;
    }
}

TEST(RealToken, OnlyTheTokensBytesCount)
{
    // 1 followed by 254 zeros: the 255 bytes a token keeps.
    double value = 0;
    ASSERT_TRUE(parse_real("1" + std::string(254, '0'), value));
    EXPECT_EQ(bits(value), bits(1e254));
}

TEST(RealToken, DigitsBeyondAnyTokenLength)
{
    // 300 digits: the first 19 and the rounding digit count, all of them
    // for the exponent; a non-zero digit far out breaks the tie.
    decimal_real d;
    ASSERT_TRUE(scan_decimal_real("12345678901234567885" + std::string(280, '0'), d));
    EXPECT_EQ(d.significand, 1234567890123456788u);
    EXPECT_EQ(d.exponent, 281);
    ASSERT_TRUE(scan_decimal_real("12345678901234567885" + std::string(279, '0') + "1", d));
    EXPECT_EQ(d.significand, 1234567890123456789u);
    ASSERT_TRUE(scan_decimal_real("0." + std::string(290, '0') + "25", d));
    EXPECT_EQ(d.significand, 25u);
    EXPECT_EQ(d.exponent, -292);
}

// The token rules one byte at a time, as a reference for the scanner.
bool reference_scan(const std::string& token, decimal_real& r)
{
    std::size_t i = 0;
    const std::size_t n = token.size();
    const auto digit = [&](std::size_t k) { return k < n && token[k] >= '0' && token[k] <= '9'; };
    bool negative = false;
    if (i < n && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    if (i == n) return false;
    // Takes at most 19 digits, so it stays at or below 9999999999999999999, which is under 2^64
    // even after the rounding adds one.
    std::uint64_t m = 0;
    int count = 0, rounding = 0;
    bool later = false;
    std::int32_t exponent = 0;
    const auto add = [&](int d) {
        if (count < 19)
            m = m * 10 + static_cast<unsigned>(d);
        else if (count == 19)
            rounding = d;
        else if (d != 0)
            later = true;
        ++count;
    };
    for (; digit(i); ++i) {
        if (count == 0 && token[i] == '0') continue;
        // Whole digits past the 19th are not in m, so each one, the rounding digit included,
        // multiplies the value by ten through the exponent.
        if (count >= 19) ++exponent;
        add(token[i] - '0');
    }
    if (i < n && token[i] == '.') {
        for (++i; digit(i); ++i) {
            // A zero between the point and the first significant digit is not stored but still
            // shifts the value: 0.0012 passes two of them and ends with 12 and -4.
            if (count == 0 && token[i] == '0') {
                --exponent;
                continue;
            }
            // Fraction digits past the 19th are dropped, apart from rounding, so they leave the
            // exponent alone.
            if (count < 19) --exponent;
            add(token[i] - '0');
        }
    }
    std::int32_t written = 0;
    bool written_negative = false;
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        if (++i == n) return false;
        if (token[i] == '+' || token[i] == '-') written_negative = token[i++] == '-';
        // written stops growing once it reaches 100000, so it never exceeds 999999 however many
        // digits follow; those are still stepped over so that i can reach the end.
        for (; digit(i); ++i)
            if (written < 100000) written = written * 10 + (token[i] - '0');
    }
    if (i != n) return false;
    // This replaces the digits' share of the exponent instead of adding to it, since written may
    // have stopped counting and need not be the token's true exponent any more.
    if (written >= 100000) {
        exponent = written_negative ? -1000 : 1000;
    } else {
        exponent += written_negative ? -written : written;
        // Nothing is lost by the clamp: with a significand from 1 to 10^19, 10^1000 is far above
        // the largest double and 10^-1000 far below the smallest, so the two ends can stand for
        // infinity and zero.
        exponent = std::max(-1000, std::min(1000, exponent));
    }
    // Half to even: a 5 with nothing but zeros behind it rounds up only an odd m.
    const bool up = rounding > 5 || (rounding == 5 && (later || (m & 1) != 0));
    r = {negative, up ? m + 1 : m, exponent};
    return true;
}

// The value of a decimal by the rules, through the conversion without its
// inline cases.
std::uint64_t value_by_the_rules(const decimal_real& d)
{
    // Zero is tested before the exponent: 0e99999 arrives here with exponent 1000 and must give 0,
    // not infinity.
    if (d.significand == 0 || d.exponent == -1000) return d.negative ? negative_zero : 0;
    if (d.exponent == 1000) return d.negative ? negative_infinity : positive_infinity;
    return bits(decimal_to_binary_in_full(d.significand, d.exponent, d.negative));
}

// Random tokens of every length up to 40 bytes: runs of digits with zeros
// and nines, points and exponents anywhere, and now and then a stray byte.
// Both the tokenizer and parse_real, whose common way reads the same tokens
// apart from it, follow the rules.
TEST(RealToken, ScannerAndParserMatchTheRulesOnRandomTokens)
{
    std::mt19937_64 random(5);
    // Seven of the 19 characters are 0 and four are 9, so tokens often have leading or trailing
    // zeros and nines that carry when rounded.
    const std::string alphabet = "0000000999123456789";
    int mismatches = 0;
    for (int i = 0; i < 300000 && mismatches < 10; ++i) {
        std::string t;
        if (random() % 4 == 0) t += random() % 2 == 0 ? '-' : '+';
        const std::size_t digits = random() % 36;
        // npos equals no k, so about a third of the tokens get no point; otherwise it may stand
        // before the first digit, between two, or after the last, which is why the loop runs one
        // step past the digits.
        const std::size_t point = random() % 3 == 0 ? std::string::npos : random() % (digits + 1);
        for (std::size_t k = 0; k <= digits; ++k) {
            if (k == point) t += '.';
            if (k < digits) t += alphabet[random() % alphabet.size()];
        }
        if (random() % 3 == 0) {
            t += random() % 2 == 0 ? 'e' : 'E';
            if (random() % 2 == 0) t += random() % 2 == 0 ? '-' : '+';
            // Zero to nine digits: none gives tokens such as 1e and 1e+, nine go far past the
            // limits of 100000 and 1000.
            for (std::size_t k = random() % 10; k > 0; --k)
                t += static_cast<char>('0' + random() % 10);
        }
        // The emptiness test also keeps the remainder from dividing by zero. No replacement byte
        // can form inf or nan, which reference_scan does not know and would refuse.
        if (!t.empty() && random() % 16 == 0) t[random() % t.size()] = "x.e+- "[random() % 6];

        decimal_real expected{}, actual{};
        const bool expected_valid = reference_scan(t, expected);
        const bool valid = scan_decimal_real(t, actual);
        double value = 42.0;
        const bool parsed = parse_real(t, value);
        const std::uint64_t expected_value =
            expected_valid ? value_by_the_rules(expected) : bits(42.0);
        if (parsed != expected_valid || bits(value) != expected_value) {
            ++mismatches;
            ADD_FAILURE() << '"' << t << "\": parse_real " << parsed << " " << value
                          << ", expected " << expected_valid << " "
                          << std::bit_cast<double>(expected_value);
        }
        if (valid != expected_valid || (valid && (actual.negative != expected.negative ||
                                                  actual.significand != expected.significand ||
                                                  actual.exponent != expected.exponent))) {
            ++mismatches;
            ADD_FAILURE() << '"' << t << "\": " << valid << " " << actual.significand << "e"
                          << actual.exponent << ", expected " << expected_valid << " "
                          << expected.significand << "e" << expected.exponent;
        }
    }
}

} // namespace
