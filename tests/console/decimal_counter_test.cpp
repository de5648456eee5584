/*
 * Checks a counter's text against the decimal digits of its value, both as constructed and after
 * count_up, first in single steps from chosen values, then over runs of consecutive counts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/decimal_counter.h"

namespace {

TEST(DecimalCounter, CountsUpWithCarryAndGrows)
{
    struct step {
        std::uint64_t from;
        // Text, because the last case's result, 2 to the 64th, does not fit in the type of `from`.
        const char* to;
    };
    const step steps[] = {
        {0, "1"},
        {8, "9"},
        {9, "10"},
        {99, "100"},
        {109, "110"},
        {999999, "1000000"},
        {2147483646, "2147483647"},
        {9999999999999999999u, "10000000000000000000"},
        {18446744073709551615u, "18446744073709551616"},
    };
    for (const step& s : steps) {
        decimal_counter counter(s.from);
        EXPECT_EQ(counter.view(), std::to_string(s.from));
        count_up(counter);
        EXPECT_EQ(counter.view(), s.to) << "from " << s.from;
    }
}

// From 0, as a loop counts, and across every power of ten: the text of each
// count is its decimal digits, as write_integer writes them.
TEST(DecimalCounter, EachCountIsItsDecimalText)
{
    decimal_counter counter;
    for (std::uint64_t value = 0; value <= 100000; ++value, count_up(counter))
        ASSERT_EQ(counter.view(), std::to_string(value));
    std::uint64_t power = 10;
    // The last power tested is 10^18; the multiplication after it gives 10^19, which still fits in
    // 64 bits.
    for (int digits = 2; digits <= 19; ++digits, power *= 10) {
        // Starting two below makes count_up, not the constructor, add the digit: 8, 9, 10, 11, 12
        // for the first power.
        decimal_counter near(power - 2);
        for (std::uint64_t value = power - 2; value <= power + 2; ++value, count_up(near))
            ASSERT_EQ(near.view(), std::to_string(value));
    }
}

} // namespace
