#include "numbers/decimal_to_binary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>

#include "numbers/exact_decimal_to_binary.h"
#include "platform/fp_control.h"

namespace {

constexpr std::uint64_t ten_to_19 = 10000000000000000000u;
constexpr std::uint64_t negative_zero = 0x8000000000000000;
constexpr std::uint64_t infinity = 0x7FF0000000000000;

std::uint64_t converted(std::uint64_t significand, std::int32_t exponent, bool negative = false)
{
    return std::bit_cast<std::uint64_t>(decimal_to_binary(significand, exponent, negative));
}

std::string decimal_text(std::uint64_t significand, std::int32_t exponent)
{
    char text[48];
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(significand),
                  static_cast<int>(exponent));
    return text;
}

// The C library's correctly rounded reading of the same value, as an oracle.
std::uint64_t oracle(std::uint64_t significand, std::int32_t exponent)
{
    return std::bit_cast<std::uint64_t>(
        std::strtod(decimal_text(significand, exponent).c_str(), nullptr));
}

struct telling_case {
    std::uint64_t significand;
    std::int32_t exponent;
    bool negative;
    std::uint64_t bits;
};

const telling_case telling_cases[] = {
    {1, 0, false, 0x3FF0000000000000},
    {1, -1, false, 0x3FB999999999999A},               // 0.1
    {1, 23, false, 0x44B52D02C7E14AF6},               // 1e23, nearest lies below
    {9007199254740993, 0, false, 0x4340000000000000}, // 2^53 + 1: tie, down to even
    {9007199254740995, 0, false, 0x4340000000000002}, // 2^53 + 3: tie, up to even
    {9007199254740993, 0, true, 0xC340000000000000},
    {90071992547409915, -1, false, 0x4340000000000000}, // 2^53 - 0.5: tie, carries into 2^53
    {45035996273704965, -1, false, 0x4330000000000000}, // 2^52 + 0.5: tie, down to even
    {360287970189641, 2, false, 0x4360000000000010},    // (2^53 + 33) × 4: tie, down to even
    {1, 308, false, 0x7FE1CCF385EBC8A0},
    {1, 309, false, infinity},
    {1, 309, true, 0xFFF0000000000000},
    {17976931348623157, 292, false, 0x7FEFFFFFFFFFFFFF}, // largest finite value
    // Just below and just above the overflow threshold 2^1024 - 2^970
    // = 1.797693134862315807937...e308.
    {1797693134862315807, 290, false, 0x7FEFFFFFFFFFFFFF},
    {1797693134862315808, 290, false, infinity},
    {22250738585072014, -324, false, 0x0010000000000000}, // smallest normal
    {22250738585072009, -324, false, 0x000FFFFFFFFFFFFF}, // largest subnormal
    {1, -320, false, 0x00000000000007E8},
    {49406564584124654, -340, false, 0x0000000000000001}, // smallest subnormal
    {5, -324, false, 0x0000000000000001},
    // Just below and just above half the smallest subnormal, 2.4703282292062327208...e-324.
    {2470328229206232720, -342, false, 0},
    {2470328229206232721, -342, false, 0x0000000000000001},
    // A half unit in the last place followed by zero bits as far as the 64 leading
    // bits go: only the bits beyond them (or the remainder) lift these above halfway.
    {1212476348861236904, 5, false, 0x44B9ACD8F2FB6D8F},
    {6907252689673873638, 27, false, 0x49735BB5F4A81381},
    {1309647827210491223, 40, false, 0x4C00B0ECE79E0BF3},
    {4847107168635622813, -4, false, 0x42FB8D78218F44A5},
    {5270325014004152877, -27, false, 0x3E36A2C89C4E9AB5},
    {6175384956940947157, -30, false, 0x3D9B28DD876DE6BF},
    {5447584881448709499, -320, false, 0x0162ADC7BE2CBAA3},
    {1, -330, false, 0},
    {1, -330, true, negative_zero},
    {ten_to_19, 0, false, 0x43E158E460913D00},
    {ten_to_19, 289, false, 0x7FE1CCF385EBC8A0}, // 1e308
    {ten_to_19, 290, false, infinity},
    {ten_to_19, -342, false, 0x0000000000000002}, // 1e-323
    {ten_to_19, -343, false, 0},
    {ten_to_19, 999, false, infinity},
    {ten_to_19, -999, true, negative_zero},
    {1, 999, false, infinity},
    {1, -999, false, 0},
    // Outside the reader's domain, defined for safety.
    {0, 5, true, negative_zero},
    {5, 1000, false, infinity},
    {5, -1000, false, 0},
};

class DecimalToBinary : public testing::Test {
  protected:
    // The oracle needs the default environment: round to nearest, no traps.
    void SetUp() override
    {
        ASSERT_EQ(std::fegetenv(&saved_), 0);
        ASSERT_EQ(std::fesetenv(FE_DFL_ENV), 0);
        ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    }
    void TearDown() override { std::fesetenv(&saved_); }

  private:
    std::fenv_t saved_;
};

TEST_F(DecimalToBinary, TellingCases)
{
    for (const telling_case& c : telling_cases) {
        SCOPED_TRACE(decimal_text(c.significand, c.exponent) + (c.negative ? " negative" : ""));
        EXPECT_EQ(converted(c.significand, c.exponent, c.negative), c.bits);
        // The exact way alone, on the cases of its domain.
        if (c.significand != 0 && c.exponent >= -342 && c.exponent <= 308) {
            const std::uint64_t sign = c.negative ? negative_zero : 0;
            EXPECT_EQ(exact_decimal_to_binary(c.significand, c.exponent) | sign, c.bits)
                << "the exact way";
        }
    }
}

// The conversion performs no floating-point operation, so it runs unharmed with
// invalid operation, division by zero and overflow trapping.
TEST_F(DecimalToBinary, RunsWithFloatingPointTrapsEnabled)
{
    set_program_fp_control();
    std::uint64_t results[std::size(telling_cases)];
    for (std::size_t i = 0; i < std::size(telling_cases); ++i) {
        const telling_case& c = telling_cases[i];
        results[i] = converted(c.significand, c.exponent, c.negative);
    }
    set_fp_control(0); // every condition masked again
    for (std::size_t i = 0; i < std::size(telling_cases); ++i)
        EXPECT_EQ(results[i], telling_cases[i].bits);
}

// Compares with the oracle; stops reporting after a few mismatches. The exact
// way alone is checked too, on every value of its domain, though the
// conversion reaches it only for the few that the approximations leave
// undecided.
class oracle_check {
  public:
    void operator()(std::uint64_t significand, std::int32_t exponent)
    {
        const std::uint64_t expected = oracle(significand, exponent);
        const std::uint64_t actual = converted(significand, exponent);
        if (actual != expected && ++mismatches_ <= 10) {
            ADD_FAILURE() << decimal_text(significand, exponent) << ": got 0x" << std::hex << actual
                          << ", expected 0x" << expected;
        }
        const std::uint64_t negated = converted(significand, exponent, true);
        if (negated != (expected | negative_zero) && ++mismatches_ <= 10)
            ADD_FAILURE() << "-" << decimal_text(significand, exponent) << ": sign not applied";
        if (significand != 0 && exponent >= -342 && exponent <= 308) {
            const std::uint64_t exact = exact_decimal_to_binary(significand, exponent);
            if (exact != expected && ++mismatches_ <= 10)
                ADD_FAILURE() << decimal_text(significand, exponent) << ": exact way gives 0x"
                              << std::hex << exact << ", expected 0x" << expected;
        }
    }

  private:
    int mismatches_ = 0;
};

TEST_F(DecimalToBinary, RandomValuesMatchOracle)
{
    std::mt19937_64 random(20240613);
    std::uint64_t powers_of_ten[20] = {1};
    for (int i = 1; i < 20; ++i) powers_of_ten[i] = powers_of_ten[i - 1] * 10;
    std::uniform_int_distribution<int> digit_count(1, 19);
    std::uniform_int_distribution<std::int32_t> any_exponent(-999, 999);
    // Exponents where some significand gives a finite non-zero result.
    std::uniform_int_distribution<std::int32_t> finite_exponent(-343, 308);

    oracle_check check;
    for (int i = 0; i < 200000; ++i) {
        const int digits = digit_count(random);
        std::uniform_int_distribution<std::uint64_t> significand(
            powers_of_ten[digits - 1], digits == 19 ? ten_to_19 : powers_of_ten[digits] - 1);
        check(significand(random), i % 8 == 0 ? any_exponent(random) : finite_exponent(random));
    }
}

// Exact halfway points between neighbouring binary64 values, odd 54-bit
// integers n times powers of two written with 19 digits at most, and their
// neighbours one unit away in the last written digit.
TEST_F(DecimalToBinary, HalfwayValuesMatchOracle)
{
    std::mt19937_64 random(77);
    oracle_check check;
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t n = (random() >> 10) | (std::uint64_t{1} << 53) | 1;
        const int form = i % 16;
        std::uint64_t significand;
        std::int32_t exponent;
        if (form <= 9) { // n × 2^form, exponent 0
            significand = n << form;
            exponent = 0;
        } else if (form <= 12) { // n × 2^-j = (n × 5^j) × 10^-j
            const int j = form - 9;
            significand = n;
            for (int k = 0; k < j; ++k) significand *= 5;
            exponent = -j;
        } else { // t × 5^e × 2^e = t × 10^e, with n = t × 5^e odd and of 54 bits
            exponent = form - 12;
            std::uint64_t power = 1;
            for (int k = 0; k < exponent; ++k) power *= 5;
            significand = (n / power) | 1;
            if (std::bit_width(significand * power) != 54) continue;
        }
        check(significand, exponent);
        check(significand - 1, exponent);
        check(significand + 1, exponent);
    }
}

// Dyadic values k × 2^-j written as (k × 5^j) × 10^-j, and k × 10^j: exact
// binary64 values, ties and values just off them when k has more than 53
// bits. With a rounded-up power of five these products sit right at a
// rounding boundary.
TEST_F(DecimalToBinary, DyadicValuesMatchOracle)
{
    std::mt19937_64 random(31);
    oracle_check check;
    std::uint64_t power_of_five = 1;
    for (int j = 0; j <= 27; ++j, power_of_five *= 5) {
        std::uniform_int_distribution<std::uint64_t> k(1, ten_to_19 / power_of_five);
        for (int i = 0; i < 2000; ++i) {
            const std::uint64_t v = i % 2 == 0 ? k(random) : k(random) >> (random() % 40);
            check(std::max<std::uint64_t>(v, 1) * power_of_five, -j);
            check(std::max<std::uint64_t>(v, 1), j);
        }
    }
}

} // namespace
