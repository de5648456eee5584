// Every row of the powers-of-ten table, recomputed from its rule with a
// different exact method: 10^K by repeated multiplication and its top bits
// for K > 0, 2^s / 10^-K by repeated division by 10 for K < 0.
#include "real_text/powers_of_ten.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// An unsigned integer of any size, least significant word first.
using natural = std::vector<std::uint32_t>;

natural power(std::uint32_t base, int n)
{
    natural a{1};
    for (int i = 0; i < n; ++i) {
        std::uint64_t carry = 0;
        for (auto& w : a) {
            const std::uint64_t v = std::uint64_t{w} * base + carry;
            w = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry != 0) a.push_back(static_cast<std::uint32_t>(carry));
    }
    return a;
}

int bit_length(const natural& a)
{
    for (int i = static_cast<int>(a.size()) - 1; i >= 0; --i)
        for (int b = 31; b >= 0; --b)
            if ((a[i] >> b) & 1u) return i * 32 + b + 1;
    return 0;
}

bool bit(const natural& a, int i)
{
    if (i < 0 || i / 32 >= static_cast<int>(a.size())) return false;
    return ((a[i / 32] >> (i % 32)) & 1u) != 0;
}

// Bits from..from+63 of a as one word; bits below 0 count as zero.
std::uint64_t word_at(const natural& a, int from)
{
    std::uint64_t r = 0;
    for (int i = 63; i >= 0; --i) r = (r << 1) | (bit(a, from + i) ? 1 : 0);
    return r;
}

void divide_by_ten(natural& a)
{
    std::uint64_t remainder = 0;
    for (int i = static_cast<int>(a.size()) - 1; i >= 0; --i) {
        const std::uint64_t v = (remainder << 32) | a[i];
        a[i] = static_cast<std::uint32_t>(v / 10);
        remainder = v % 10;
    }
}

// c and ec of 10^k rounded to 64 significant bits, halves up.
power_of_ten recomputed(int k)
{
    std::uint64_t c;
    int ec;
    bool half;
    if (k > 0) {
        const natural n = power(10, k);
        ec = bit_length(n) - 64;
        c = word_at(n, ec);
        half = bit(n, ec - 1);
    } else {
        // floor(2^(s+1) / 10^-k) holds c in its upper 64 bits and the
        // rounding bit below them.
        const int s = bit_length(power(10, -k)) + 63;
        natural n = power(2, s + 1);
        for (int i = 0; i < -k; ++i) divide_by_ten(n);
        ec = -s;
        c = word_at(n, 1);
        half = bit(n, 0);
    }
    if (half && ++c == 0) {
        c = std::uint64_t{1} << 63;
        ++ec;
    }
    return {c, ec};
}

TEST(PowersOfTen, EveryRowFollowsItsRule)
{
    int rows = 0;
    for (int k = -306; k <= 324; k += 18) {
        if (k == 0) continue;
        const power_of_ten expected = recomputed(k);
        const power_of_ten& row = power_of_ten_for(k);
        EXPECT_EQ(row.c, expected.c) << "K = " << k;
        EXPECT_EQ(row.ec, expected.ec) << "K = " << k;
        EXPECT_GE(row.c, std::uint64_t{1} << 63) << "K = " << k;
        EXPECT_EQ(&row, &powers_of_ten[rows]) << "K = " << k;
        ++rows;
    }
    EXPECT_EQ(rows, static_cast<int>(powers_of_ten.size()));
}

TEST(PowersOfTen, TellingRows)
{
    static_assert(power_of_ten_for(18).c == 0xDE0B6B3A76400000u, "derived at compile time");
    const struct {
        int k;
        std::uint64_t c;
        int ec;
    } rows[] = {
        {-306, 0xB3C4F1BA87BC8697u, -1080}, {-36, 0xAA242499697392D3u, -183},
        {-18, 0x9392EE8E921D5D07u, -123},   {18, 0xDE0B6B3A76400000u, -4},
        {36, 0xC097CE7BC90715B3u, 56},      {54, 0xA70C3C40A64E6C52u, 116},
        {324, 0x9E19DB92B4E31BA9u, 1013},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(power_of_ten_for(r.k).c, r.c) << "K = " << r.k;
        EXPECT_EQ(power_of_ten_for(r.k).ec, r.ec) << "K = " << r.k;
    }
}

} // namespace
