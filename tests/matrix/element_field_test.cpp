/*
 * Checks the text that format_element_field gives for a double: a rounded whole number, or an
 * exponent form when that would be too long. Fixed tables pin the rounding, the padding and the
 * sign, and random values are compared with the reference's whole-number text. The separators are
 * globals that the tests share, so a test that changes one puts the usual value back at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "element_field.h"
#include "number_format.h"
#include "real_text/real_text_reference.h"

namespace {

struct field_case {
    double value;
    const char* field;
};

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. A value a hair below a half also
// goes up: 0.49999999999999994 gives 1, while 0.44999999999999996 still gives 0.
const field_case field_cases[] = {
    {0.0, " 0"},
    {-0.0, " 0"},
    {3, " 3"},
    {2.5, " 3"},
    {3.5, " 4"},
    {0.5, " 1"},
    {-0.4, " 0"},
    {-0.5, "-1"},
    {-2.5, "-3"},
    {9.5, "10"},
    {123.456, "123"},
    {0.44999999999999996, " 0"},
    {0.49999999999999994, " 1"},
    {2.4999999999999996, " 3"},
    {12.499999999999998, "13"},
    {1000.4999999999999, "1001"},
    {1e20, "100000000000000000000"},
    {1.2345678901234569e23, "123456789012345690000000"},
    {1e300, "1.0E+300"},
    {-1e300, "-1.0E+300"},
    {1.7976931348623157e308, "1.8E+308"},
    {-1e-300, " 0"},
    {NAN, "Nan"},
    {INFINITY, "+Inf"},
    {-INFINITY, "-Inf"},
};

TEST(ElementField, RoundsToAWholeNumberInAtLeastTwoCharacters)
{
    decimal_separator = '.';
    for (const field_case& c : field_cases)
        EXPECT_EQ(format_element_field(c.value).view(), c.field) << c.value;
}

TEST(ElementField, ExponentFormTakesTheDecimalSeparator)
{
    decimal_separator = ',';
    EXPECT_EQ(format_element_field(1e300).view(), "1,0E+300");
    EXPECT_EQ(format_element_field(-1e300).view(), "-1,0E+300");
    EXPECT_EQ(format_element_field(-0.25).view(), " 0");
    decimal_separator = '.';
}

// The "-" goes when everything after it is a zero mark, the separators
// included, whatever the locale makes them.
TEST(ElementField, MinusGoesBeforeZeroMarksAndTheSeparators)
{
    struct separators_case {
        char decimal, thousands;
        double value;
        const char* field;
    };
    // With '1' and '3' as separators, every character of 110E+300 is a zero mark or a separator,
    // so the "-" goes; with '1' and ',' the 3 is neither, and it stays.
    const separators_case cases[] = {
        {'.', ',', -0.4, " 0"},         {'.', ',', -1.0, "-1"},   {'.', '1', -1.0, " 1"},
        {'.', '1', -11.0, "11"},        {'.', '1', -12.0, "-12"}, {'1', ',', -1e300, "-110E+300"},
        {'1', '3', -1e300, "110E+300"}, {'.', 'E', -0.4, " 0"},   {'.', '+', -1.0, "-1"},
    };
    for (const separators_case& c : cases) {
        decimal_separator = c.decimal;
        thousands_separator = c.thousands;
        EXPECT_EQ(format_element_field(c.value).view(), c.field)
            << c.value << " with '" << c.decimal << "' and '" << c.thousands << "'";
    }
    decimal_separator = '.';
    thousands_separator = ',';
}

TEST(ElementField, LongestWholeNumberIsWrittenWhole)
{
    decimal_separator = '.';
    const std::string field(format_element_field(-1e254).view());
    // The "-" and 254 digits: the double nearest to 1e254 lies just below it, hence the leading 9.
    // A power of ten more would pass 255 characters and takes the exponent form.
    EXPECT_EQ(field.size(), 255u);
    EXPECT_EQ(field.substr(0, 2), "-9");
    EXPECT_EQ(format_element_field(-1e255).view(), "-1.0E+255");
}

// Below 2^53 most fields are laid out without the decimal digits: the same
// field as the reference's whole number, "-0" without its "-", at least two
// characters, for fractions on both sides of 0.4 and 0.5 and around 2^53.
TEST(ElementField, SmallWholeNumbersAsTheReference)
{
    const auto expected = [](double x) {
        std::string t = reference::whole_real_text(x);
        if (t == "-0") t = "0";
        return t.size() < 2 ? " " + t : t;
    };
    std::mt19937_64 random(13);
    const auto check = [&](double centre) {
        double up = centre, down = centre;
        for (int i = 0; i < 4; ++i) {
            // A failed assertion leaves only this call of the lambda; the loops below go on.
            for (const double x : {up, down, -up, -down})
                ASSERT_EQ(format_element_field(x).view(), expected(x)) << x;
            up = std::nextafter(up, INFINITY);
            down = std::nextafter(down, -INFINITY);
        }
    };
    for (int i = 0; i < 20000; ++i) {
        // A 53-bit integer scaled down by up to 2^59, so the whole parts run from 53 bits down to
        // 0.
        const double whole = std::ldexp(static_cast<double>(random() >> 11), -(i % 60));
        const double fraction = static_cast<double>(random() >> 11) * 0x1p-53;
        for (const double f : {0.0, 0.4, 0.49, 0.5, fraction}) check(std::floor(whole) + f);
    }
    check(0x1p53);
    check(0x1p-7);
}

} // namespace
