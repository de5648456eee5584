// The two text forms of reals and the decimal significand under them.
#include "platform/fp_control.h"
#include "real_text/decimal_significand.h"
#include "real_text/real_text.h"
#include "real_text_reference.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace {

constexpr double largest = std::numeric_limits<double>::max();
constexpr double smallest = std::numeric_limits<double>::denorm_min();
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double from_bits(std::uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

// Runs the conversion under the programs' floating-point control, where an
// invalid operation, a division by zero or an overflow traps.
template <class Form> std::string under_program_control(Form form, double x)
{
    const fp_conditions saved = trapped_conditions();
    set_program_fp_control();
    const short_text t = form(x);
    set_fp_control(saved);
    return std::string(t.view());
}

std::string default_text(double x)
{
    return under_program_control(default_real_text, x);
}
std::string whole_text(double x)
{
    return under_program_control([](double v) { return whole_real_text(v); }, x);
}

// The text with `separator` for the exponent form's decimal separator.
std::string whole_text_with(double x, char separator)
{
    return under_program_control([separator](double v) { return whole_real_text(v, separator); },
                                 x);
}

// A text with its "." (only the exponent form has one) replaced by `separator`.
std::string with_separator(std::string text, char separator)
{
    for (char& c : text)
        if (c == '.') c = separator;
    return text;
}

// The digits d1 ... dn of S.
std::string digits_of(const packed_significand& s)
{
    return std::to_string(s.digits).substr(0, static_cast<std::size_t>(s.count()));
}

std::string digits_of(const reference::digits& s)
{
    std::string r;
    for (int i = 0; i < s.count; ++i) r += static_cast<char>('0' + s.digit[i]);
    return r;
}

reference::digits from_digits(const std::string& digits, int point)
{
    reference::digits s;
    for (char c : digits) s.digit[s.count++] = static_cast<std::uint8_t>(c - '0');
    s.point = point;
    return s;
}

// The C library's correctly rounded "%.16E", laid out as the default form.
std::string correctly_rounded(double x)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.16E", x);
    std::string s = buffer;
    const bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    const std::size_t e = s.find('E');
    const int exponent = std::atoi(s.c_str() + e + 1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return (negative ? "-" : " ") + s.substr(0, e + 1) + tail;
}

// A default-form text as its 17 digits and its exponent.
struct scientific {
    bool negative;
    std::int64_t digits;
    int exponent;
};

scientific parse(const std::string& t)
{
    scientific r{t[0] == '-', 0, std::atoi(t.c_str() + 20)};
    for (std::size_t i = 1; i < 19; ++i)
        if (i != 2) r.digits = r.digits * 10 + (t[i] - '0');
    return r;
}

// Whether two 17-digit texts differ by at most one unit in the last place of
// the one with the lower exponent.
bool within_one_unit(const std::string& a, const std::string& b)
{
    scientific x = parse(a), y = parse(b);
    if (x.negative != y.negative) return false;
    if (x.exponent < y.exponent) std::swap(x, y);
    if (x.exponent - y.exponent > 1) return false;
    if (x.exponent != y.exponent) x.digits *= 10;
    return std::abs(x.digits - y.digits) <= 1;
}

struct text_case {
    double x;
    const char* text;
};

TEST(DefaultRealText, Values)
{
    const text_case cases[] = {
        {2.5, " 2.5000000000000000E+000"},
        {12, " 1.2000000000000000E+001"},
        {100, " 1.0000000000000000E+002"},
        {-3.75, "-3.7500000000000000E+000"},
        {-7.25, "-7.2500000000000000E+000"},
        {0.1, " 1.0000000000000001E-001"},
        {1.0 / 3.0, " 3.3333333333333331E-001"},
        {1e300, " 1.0000000000000001E+300"},
        {largest, " 1.7976931348623157E+308"},
        {-largest, "-1.7976931348623157E+308"},
        // subnormals
        {1e-310, " 9.9999999999999694E-311"},
        {smallest, " 4.9406564584124654E-324"},
        // the scaled value shows in the last digit
        {0.053, " 5.2999999999999998E-002"},
        {7.5e-10, " 7.4999999999999999E-010"},
        {0.901688, " 9.0168800000000004E-001"},
        {9.033e-09, " 9.0330000000000006E-009"},
        // a carry out of the first digit
        {1e-14, " 1.0000000000000000E-014"},
        {1e-90, " 1.0000000000000000E-090"},
        // exact ties go to even
        {1000000000000000.25, " 1.0000000000000002E+015"},
        {1000000000000000.75, " 1.0000000000000008E+015"},
        // the borders of the exact range
        {4, " 4.0000000000000000E+000"},
        {from_bits(0x400FFFFFFFFFFFFF), " 3.9999999999999996E+000"},
        {from_bits(0x43EFFFFFFFFFFFFF), " 1.8446744073709550E+019"},
        {0x1p64, " 1.8446744073709552E+019"},
        // special values
        {0.0, " 0.0000000000000000E+000"},
        {-0.0, "-0.0000000000000000E+000"},
        {infinity, "                    +Inf"},
        {-infinity, "                    -Inf"},
        {nan, "                     Nan"},
        {-nan, "                     Nan"},
        {from_bits(0xFFF0000000000001), "                     Nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(default_text(c.x), c.text) << c.text;
}

TEST(WholeRealText, Values)
{
    const text_case cases[] = {
        {3, "3"},
        {1.5, "2"},
        {-2, "-2"},
        {123.456, "123"},
        // halves away from zero
        {2.5, "3"},
        {3.5, "4"},
        {0.5, "1"},
        {9.5, "10"},
        {-0.5, "-1"},
        {-2.5, "-3"},
        // negative values that round to zero keep their sign
        {-0.4, "-0"},
        {-1e-300, "-0"},
        {0.44999999999999996, "0"},
        // 17 digits first, then the dropped 4 that counts as a 9
        {0.49999999999999994, "1"},
        {2.4999999999999996, "3"},
        {2.4999999999999982, "3"},
        {2.4999999999999973, "2"},
        {12.499999999999998, "13"},
        {1000.4999999999999, "1001"},
        // digits beyond the 17th are zeros
        {1e20, "100000000000000000000"},
        {1.2345678901234569e23, "123456789012345690000000"},
        {0x1p64, "18446744073709552000"},
        // the exponent form
        {1e300, " 1.0E+300"},
        {-1e300, "-1.0E+300"},
        {9.96e300, " 1.0E+301"},
        {-1e255, "-1.0E+255"},
        {1e256, " 1.0E+256"},
        {largest, " 1.8E+308"},
        // special values
        {0.0, "0"},
        {-0.0, "-0"},
        {infinity, "+Inf"},
        {-infinity, "-Inf"},
        {nan, "Nan"},
        {-nan, "Nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(whole_text(c.x), c.text) << c.text;
}

TEST(WholeRealText, LongestWholeNumbers)
{
    // The binary64 values nearest to 1e254 and 1e255 lie below them.
    const std::string digits_254 = "99999999999999994" + std::string(237, '0');
    EXPECT_EQ(whole_text(1e254), digits_254);
    EXPECT_EQ(whole_text(-1e254), "-" + digits_254);
    EXPECT_EQ(whole_text(1e255), "99999999999999999" + std::string(238, '0'));
}

// The separator it is given stands in the exponent form's third place and
// nowhere else, on both sides of the longest whole number, which a "-" makes
// one character longer.
TEST(WholeRealText, TakesTheSeparatorInTheExponentFormAlone)
{
    struct separator_case {
        double x;
        const char* text;
    };
    const separator_case cases[] = {
        {0.0, "0"},
        {-0.4, "-0"},
        {0x1p60, "1152921504606847000"},
        {-1e255, "-1;0E+255"},
        {1e256, " 1;0E+256"},
        {largest, " 1;8E+308"},
        {infinity, "+Inf"},
        {-infinity, "-Inf"},
        {nan, "Nan"},
    };
    for (const separator_case& c : cases) EXPECT_EQ(whole_text_with(c.x, ';'), c.text);
    EXPECT_EQ(whole_text_with(-1e254, ';'), whole_text(-1e254));
    EXPECT_EQ(whole_text_with(1e255, ';'), whole_text(1e255));
}

TEST(PackedDecimalSignificand, DigitsAndPoint)
{
    const struct {
        double x;
        const char* digits;
        int point;
    } cases[] = {
        {4, "4", 1},
        {-100, "100", 3}, // the sign plays no part
        {123.456, "12345600000000000", 3},
        {0.5, "50000000000000000", 0}, // zeros produced stay in S
        {0.05, "50000000000000003", -1},
        {1000000000000000.25, "10000000000000002", 16},
        {from_bits(0x43EFFFFFFFFFFFFF), "1844674407370955", 20}, // 20 integer digits
        {1e-14, "1", -13},                                       // carry out of d1
        {smallest, "49406564584124654", -323},
    };
    for (const auto& c : cases) {
        const packed_significand s = packed_decimal_significand(c.x);
        EXPECT_EQ(digits_of(s), c.digits) << c.digits;
        EXPECT_EQ(s.point, c.point) << c.digits;
    }
}

// The shortening rule of the whole-number form, on the reference that the
// form is checked against below.
TEST(ReferenceRoundSignificand, ShortenedDigits)
{
    const struct {
        const char* digits;
        int point;
        int k;
        const char* shortened;
        int shortened_point;
    } cases[] = {
        {"123", 3, -1, "", 3},   // nothing kept
        {"123", 3, 3, "123", 3}, // nothing dropped
        {"123", 3, 5, "123", 3},
        {"51", 0, 0, "1", 1}, // k = 0 keeps a carry or nothing
        {"49", 0, 0, "", 0},
        {"125", 2, 2, "13", 2}, // halves up, no ties to even
        {"1249", 2, 2, "12", 2},
        {"1995", 4, 3, "2", 4}, // carried nines are dropped
        {"9996", 4, 3, "1", 5},
        // a dropped 4 counts as a 9 only with three digits after it, nines up
        // to the last two digits and an 8 or 9 as the last but one
        {"2499999999999996", 1, 1, "3", 1},
        {"24988", 1, 1, "3", 1},
        {"24978", 1, 1, "2", 1},
        {"24898", 1, 1, "2", 1},
        {"2499", 1, 1, "2", 1},
        {"24990", 1, 1, "3", 1}, // trailing zeros count as digits of S
    };
    for (const auto& c : cases) {
        const reference::digits r =
            reference::round_significand(from_digits(c.digits, c.point), c.k);
        EXPECT_EQ(digits_of(r), c.shortened) << c.digits << " k = " << c.k;
        EXPECT_EQ(r.point, c.shortened_point) << c.digits << " k = " << c.k;
    }
}

// Where W is the value itself the digits are the correctly rounded ones.
TEST(DefaultRealText, CorrectlyRoundedFrom4To2Pow64)
{
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t bits = random();
        const std::uint64_t exponent = 1025 + (bits >> 1) % 62; // 4 <= |x| < 2^64
        const double x = from_bits((bits & 0x800FFFFFFFFFFFFFu) | (exponent << 52));
        ASSERT_EQ(default_text(x), correctly_rounded(x)) << std::hexfloat << x;
    }
}

// Every binary exponent, normal and subnormal, with the extreme and random
// significands: the lengths of both forms, and default digits within one unit
// of the correctly rounded ones.
TEST(RealText, EveryBinaryExponent)
{
    std::mt19937_64 random(7);
    for (std::uint64_t exponent = 0; exponent <= 2047; ++exponent) {
        for (int i = 0; i < 24; ++i) {
            const std::uint64_t fraction = i == 0   ? 0
                                           : i == 1 ? 1
                                           : i == 2 ? 0xFFFFFFFFFFFFFu
                                                    : random() >> (12 + i % 52);
            const std::uint64_t sign = static_cast<std::uint64_t>(i % 2) << 63;
            const double x = from_bits(sign | (exponent << 52) | fraction);
            const std::string d = default_text(x);
            const std::string w = whole_text(x);
            ASSERT_EQ(d.size(), 24u) << d;
            ASSERT_GE(w.size(), 1u);
            ASSERT_LE(w.size(), 255u);
            if (exponent < 2047 && (exponent != 0 || fraction != 0)) {
                ASSERT_TRUE(within_one_unit(d, correctly_rounded(x)))
                    << d << " against " << correctly_rounded(x);
            }
        }
    }
}

// The conversion against its first, digit-by-digit form: both texts and, for
// finite non-zero values, the decimal significand must be the same.
class same_as_reference {
  public:
    void operator()(double x)
    {
        if (failures_ >= 10) return;
        const std::string d = default_text(x), expected_d = reference::default_real_text(x);
        const std::string w = whole_text(x), expected_w = reference::whole_real_text(x);
        const std::string w_comma = whole_text_with(x, ',');
        std::string s_digits, r_digits;
        int s_point = 0, r_point = 0;
        if (std::isfinite(x) && x != 0) {
            const packed_significand s = packed_decimal_significand(x);
            const reference::digits r = reference::decimal_significand(x);
            s_digits = digits_of(s);
            r_digits = digits_of(r);
            s_point = s.point;
            r_point = r.point;
        }
        if (d != expected_d || w != expected_w || w_comma != with_separator(expected_w, ',') ||
            s_digits != r_digits || s_point != r_point) {
            ++failures_;
            ADD_FAILURE() << std::hexfloat << x << ": " << d << " / " << expected_d << ", " << w
                          << " / " << expected_w << ", " << w_comma << ", " << s_digits << " P "
                          << s_point << " / " << r_digits << " P " << r_point;
        }
    }

  private:
    int failures_ = 0;
};

TEST(RealText, SameAsReferenceForRandomBitPatterns)
{
    std::mt19937_64 random(20240617);
    same_as_reference check;
    for (int i = 0; i < 1000000; ++i) check(from_bits(random()));
    // Every binary exponent, normal and subnormal, with random fractions.
    for (std::uint64_t exponent = 0; exponent < 2047; ++exponent)
        for (int i = 0; i < 256; ++i)
            check(from_bits((random() & 0x800FFFFFFFFFFFFFu) | (exponent << 52)));
}

// Values where the roundings decide: near halves of whole numbers (the
// double rounding and the dropped 4), near powers of ten (carries out of d1)
// and near the borders of the exact range.
TEST(RealText, SameAsReferenceNearRoundingPoints)
{
    same_as_reference check;
    const auto around = [&check](double centre, int steps) {
        double up = centre, down = centre;
        check(centre);
        for (int i = 0; i < steps; ++i) {
            up = std::nextafter(up, infinity);
            down = std::nextafter(down, -infinity);
            check(up);
            check(down);
            check(-up);
        }
    };
    std::mt19937_64 random(99);
    for (int n = 0; n < 20000; ++n) around(n + 0.5, 40);
    for (int i = 0; i < 20000; ++i) {
        const double whole = std::ldexp(static_cast<double>(random() >> 11), -(i % 64));
        around(whole + 0.5, 8);
        around(whole + 0.25, 2);
        around(whole + 0.4, 2);
        around(whole + 0.49, 2);
    }
    for (int n = 0; n < 20000; ++n) around(n + 0.49, 8);
    around(0x1p50 - 0.5, 64);
    around(1e15 + 0.5, 64);
    around(1e15 + 0.4, 64);
    for (int e = -323; e <= 308; ++e) around(std::pow(10.0, e), 64);
    around(4.0, 64);
    around(0x1p53, 64);
    around(0x1p-7, 64);
    around(0x1p64, 64);
    around(1e254, 8);
    around(1e255, 8);
}

} // namespace
