// The tokens of the common shape, which the reads take in place, and those
// left to the full rules: each taken token gives the full rules' value, and
// only the shapes that the full rules alone decide are left to them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "numbers/common_integer_token.h"
#include "numbers/common_real_token.h"
#include "numbers/integer_token.h"
#include "numbers/real_token.h"

namespace {

struct common_case {
    const char* token;
    bool taken;
};

const common_case integer_cases[] = {
    {"5", true},
    {"-5", true},
    {"+7", true},
    {"1234567890123456789", true}, // 19 digits
    {"9223372036854775807", true},
    {"-9223372036854775808", true},
    {"00000000000000000007", false}, // 20 digits
    {"9223372036854775808", false},
    {"$1F", false},
    {"-", false},
    {"5x", false},
};

TEST(CommonTokens, IntegersTakenInPlaceOrLeftToTheFullRules)
{
    for (const common_case& c : integer_cases) {
        const std::string line = std::string(c.token) + "\n";
        const common_integer common = read_common_integer(line.data(), line.data() + line.size());
        const bool taken = common.end == line.data() + std::strlen(c.token);
        EXPECT_EQ(taken, c.taken) << c.token;
        std::int64_t full = 0;
        if (taken) {
            ASSERT_TRUE(parse_integer(c.token, full)) << c.token;
            EXPECT_EQ(common.value, full) << c.token;
        }
    }
}

const common_case real_cases[] = {
    {"2.5", true},
    {"-0.125", true},
    {"+3", true},
    {".5", true},
    {"5.", true},
    {"1e5", true},
    {"2.5E-3", true},
    {"1e+1234", true}, // four exponent digits: infinity
    {"1234567890123456789012", true},
    {"1e12345", false},
    {"1e", false},
    {"1e+", false},
    {".", false},
    {"e5", false},
    {"inf", false},
    {"-nan", false},
    {"2,5", false},
};

TEST(CommonTokens, RealsTakenInPlaceOrLeftToTheFullRules)
{
    for (const common_case& c : real_cases) {
        const std::string line = std::string(c.token) + "\n";
        const common_real common = read_common_real(line.data(), line.data() + line.size());
        const bool taken = common.end == line.data() + std::strlen(c.token);
        EXPECT_EQ(taken, c.taken) << c.token;
        double full = 0;
        if (taken) {
            ASSERT_TRUE(parse_real(c.token, full)) << c.token;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(common.value),
                      std::bit_cast<std::uint64_t>(full))
                << c.token;
        }
    }
}

} // namespace
