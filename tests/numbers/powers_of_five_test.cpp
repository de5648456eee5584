// Every row of the powers-of-five table, checked against its rule by exact
// multiplication rather than by the division that derives it:
//   q >= 0: T × 2^s <= 5^q < (T + 1) × 2^s, with T = 5^q × 2^-s when s < 0;
//   q < 0:  (T - 1) × 5^-q < 2^(127 + bit_width(5^-q)) < T × 5^-q;
// and the binary exponent that goes with each row.
#include "numbers/powers_of_five.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// An unsigned integer of any size, least significant 32-bit word first.
using natural = std::vector<std::uint32_t>;

void trim(natural& a)
{
    while (!a.empty() && a.back() == 0) a.pop_back();
}

natural times(const natural& a, const natural& b)
{
    natural r(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            const std::uint64_t v = std::uint64_t{a[i]} * b[j] + r[i + j] + carry;
            r[i + j] = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        r[i + b.size()] = static_cast<std::uint32_t>(carry);
    }
    trim(r);
    return r;
}

natural power(std::uint32_t base, int n)
{
    natural r{1};
    for (int i = 0; i < n; ++i) r = times(r, natural{base});
    return r;
}

natural shifted(const natural& a, int bits)
{
    natural r = times(a, power(2, bits));
    return r;
}

int bit_width(const natural& a)
{
    if (a.empty()) return 0;
    int n = 0;
    for (std::uint32_t top = a.back(); top != 0; top >>= 1) ++n;
    return static_cast<int>(a.size() - 1) * 32 + n;
}

// -1, 0 or 1 as a is below, equal to or above b.
int compare(natural a, natural b)
{
    trim(a);
    trim(b);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

natural from_row(std::uint64_t high, std::uint64_t low)
{
    natural r{static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(low >> 32),
              static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(high >> 32)};
    trim(r);
    return r;
}

natural minus_one(natural a)
{
    for (auto& w : a)
        if (w-- != 0) break;
    trim(a);
    return a;
}

natural plus_one(natural a)
{
    a.push_back(0);
    for (auto& w : a)
        if (++w != 0) break;
    trim(a);
    return a;
}

TEST(PowersOfFive, EveryRowFollowsItsRule)
{
    for (int q = power_of_five_lowest; q <= power_of_five_highest; ++q) {
        SCOPED_TRACE(q);
        const power_of_five& row = power_of_five_for(q);
        ASSERT_GE(row.high, std::uint64_t{1} << 63);
        const natural t = from_row(row.high, row.low);
        const natural five = power(5, q >= 0 ? q : -q);
        const int width = bit_width(five);
        if (q >= 0) {
            const int s = width - 128;
            if (s <= 0) {
                EXPECT_EQ(compare(t, shifted(five, -s)), 0);
            } else {
                EXPECT_LE(compare(shifted(t, s), five), 0);
                EXPECT_GT(compare(shifted(plus_one(t), s), five), 0);
            }
            EXPECT_EQ(floor_log2_of_power_of_ten(q), q + width - 1);
        } else {
            const natural target = power(2, 127 + width);
            EXPECT_LT(compare(times(minus_one(t), five), target), 0);
            EXPECT_GT(compare(times(t, five), target), 0);
            EXPECT_EQ(floor_log2_of_power_of_ten(q), q - width);
        }
    }
}

TEST(PowersOfFive, TellingRows)
{
    static_assert(power_of_five_for(0).high == std::uint64_t{1} << 63, "derived at compile time");
    EXPECT_EQ(power_of_five_for(1).high, 0xA000000000000000u);
    EXPECT_EQ(power_of_five_for(1).low, 0u);
    // 1/5 is 0.001100110011... in binary: its leading 128 bits, rounded up.
    EXPECT_EQ(power_of_five_for(-1).high, 0xCCCCCCCCCCCCCCCCu);
    EXPECT_EQ(power_of_five_for(-1).low, 0xCCCCCCCCCCCCCCCDu);
}

// The conversion relies on these bounds: up to 5^27 a power fits in T's
// high word, up to 5^55 in T.
TEST(PowersOfFive, ExactRows)
{
    EXPECT_LE(bit_width(power(5, one_word_power_of_five_highest)), 64);
    EXPECT_GT(bit_width(power(5, one_word_power_of_five_highest + 1)), 64);
    EXPECT_LE(bit_width(power(5, exact_power_of_five_highest)), 128);
    EXPECT_GT(bit_width(power(5, exact_power_of_five_highest + 1)), 128);
}

} // namespace
