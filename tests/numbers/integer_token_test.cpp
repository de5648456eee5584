/*
 * Checks parse_integer on its own, by its return value and by what it leaves in the output
 * argument. A table of tokens covers signs, base prefixes, malformed text and the 64-bit limits; a
 * second test covers long runs of leading zeros.
 */
#include <gtest/gtest.h>

#include "numbers/integer_token.h"

namespace {

struct integer_case {
    const char* token;
    bool valid;
    // Read for valid rows alone; a refused token is checked against the preset instead.
    std::int64_t value;
};

// Decimal tokens must fit the signed range, while prefixed ones may fill all 64 bits:
// $FFFFFFFFFFFFFFFF gives -1, yet 18446744073709551615, the same bits in decimal, is refused. A
// sign goes before the prefix, so -$10 is -16 and $-5 is refused.
const integer_case integer_cases[] = {
    {"3", true, 3},
    {"+3", true, 3},
    {"00003", true, 3},
    {"-3", true, -3},
    {"0", true, 0},
    {"-0", true, 0},
    {"$10", true, 16},
    {"0x10", true, 16},
    {"0X1f", true, 31},
    {"x10", true, 16},
    {"X10", true, 16},
    {"%101", true, 5},
    {"&17", true, 15},
    {"-$10", true, -16},
    {"$00", true, 0},
    {"99999999999", true, 99999999999},
    // eight digits or fewer are read as one word: every byte must be a digit
    {"12345678", true, 12345678},
    {"+12345678", true, 12345678},
    {"-1234567", true, -1234567},
    {"1234567x", false, 0},
    {"12 4", false, 0},
    {"1\x80", false, 0},
    {"$FFFFFFFF", true, 4294967295},
    {"9223372036854775807", true, INT64_MAX},
    {"-9223372036854775808", true, INT64_MIN},
    {"$FFFFFFFFFFFFFFFF", true, -1},
    {"%1111111111111111111111111111111111111111111111111111111111111111", true, -1},
    {"&1777777777777777777777", true, -1},
    {"3x", false, 0},
    {"3.0", false, 0},
    {"1e2", false, 0},
    {"1_000", false, 0},
    {"12:4", false, 0}, // ':' is the byte after '9'
    {"$", false, 0},
    {"0x", false, 0},
    {"+", false, 0},
    {"-", false, 0},
    {"--3", false, 0},
    {"+-3", false, 0},
    {"%2", false, 0},
    {"&8", false, 0},
    {"$G", false, 0},
    {"$-5", false, 0},
    {"9223372036854775808", false, 0},
    {"-9223372036854775809", false, 0},
    {"18446744073709551615", false, 0},
    // 19 digits at most are read as they stand, more by the full rules.
    {"0000000000000000001", true, 1},
    {"00000000000000000001", true, 1},
    {"-00000000000000000000009223372036854775808", true, INT64_MIN},
    {"99999999999999999999", false, 0},
    {"$10000000000000000", false, 0},
    {"&2000000000000000000000", false, 0},
    {"\xEF\xBB\xBF"
     "1",
     false, 0},
};

TEST(IntegerToken, FollowsTheSyntaxAndLimits)
{
    for (const integer_case& c : integer_cases) {
        // No row expects 12345, so it reveals both a refused token that wrote to the output and an
        // accepted one that did not.
        std::int64_t value = 12345;
        EXPECT_EQ(parse_integer(c.token, value), c.valid) << c.token;
        EXPECT_EQ(value, c.valid ? c.value : 12345) << c.token;
    }
}

TEST(IntegerToken, LeadingZerosNeverTakeTheLastByte)
{
    std::int64_t value = -1;
    EXPECT_TRUE(parse_integer(std::string(254, '0') + "7", value));
    EXPECT_EQ(value, 7);
    // The value still holds 7 here, so the 0 expected next must come from this call. If every zero
    // were skipped as leading, no digit would remain, as in the refused "$".
    EXPECT_TRUE(parse_integer("$000", value));
    EXPECT_EQ(value, 0);
}

} // namespace
