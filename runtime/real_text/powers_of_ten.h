// The powers of ten that scale a binary64 value into the range where its
// decimal digits are produced: one row for every K that is a multiple of 18
// from -306 to 324, K = 0 excluded. A row holds c and ec with
// 2^63 <= c < 2^64 and c = 10^K * 2^-ec rounded to the nearest integer, so
// that c * 2^ec is 10^K rounded to 64 significant bits. The rows are derived
// at compile time with exact integer arithmetic.
#pragma once

#include <array>
#include <cstdint>

struct power_of_ten {
    std::uint64_t c;
    std::int32_t ec;
};

inline constexpr int power_of_ten_step = 18;
inline constexpr int power_of_ten_lowest = -306;
inline constexpr int power_of_ten_highest = 324;
inline constexpr int power_of_ten_count = 35;

namespace power_of_ten_detail {

// An unsigned integer of up to 1152 bits, least significant word first, with
// just the operations the derivation needs.
struct wide {
    static constexpr int words = 36;
    std::uint32_t w[words] = {};

    constexpr int bit_length() const
    {
        for (int i = words - 1; i >= 0; --i) {
            if (w[i] != 0) {
                int n = 0;
                for (std::uint32_t v = w[i]; v != 0; v >>= 1) ++n;
                return i * 32 + n;
            }
        }
        return 0;
    }

    constexpr bool bit(int i) const { return i >= 0 && ((w[i / 32] >> (i % 32)) & 1u) != 0; }
};

constexpr wide power_of_two(int n)
{
    wide r;
    r.w[n / 32] = std::uint32_t{1} << (n % 32);
    return r;
}

constexpr wide power_of_ten_exact(int n)
{
    wide r;
    r.w[0] = 1;
    for (int i = 0; i < n; ++i) {
        std::uint64_t carry = 0;
        for (auto& word : r.w) {
            std::uint64_t v = std::uint64_t{word} * 10 + carry;
            word = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
    }
    return r;
}

// a * 2^shift, for a shift that keeps the result inside the width.
constexpr wide shifted_left(const wide& a, int shift)
{
    wide r;
    const int whole = shift / 32;
    const int part = shift % 32;
    for (int i = wide::words - 1; i >= whole; --i) {
        std::uint64_t v = std::uint64_t{a.w[i - whole]} << part;
        if (part != 0 && i - whole - 1 >= 0) v |= a.w[i - whole - 1] >> (32 - part);
        r.w[i] = static_cast<std::uint32_t>(v);
    }
    return r;
}

constexpr bool not_less(const wide& a, const wide& b)
{
    for (int i = wide::words - 1; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] > b.w[i];
    return true;
}

constexpr void subtract(wide& a, const wide& b)
{
    std::int64_t borrow = 0;
    for (int i = 0; i < wide::words; ++i) {
        std::int64_t v = std::int64_t{a.w[i]} - b.w[i] - borrow;
        borrow = v < 0 ? 1 : 0;
        a.w[i] = static_cast<std::uint32_t>(v + (borrow << 32));
    }
}

// The quotient n / d rounded to nearest, halves up; the caller guarantees
// that the truncated quotient is below 2^64.
constexpr std::uint64_t rounded_quotient(wide n, const wide& d, bool& carried_out)
{
    std::uint64_t q = 0;
    for (int i = 63; i >= 0; --i) {
        const wide part = shifted_left(d, i);
        if (not_less(n, part)) {
            subtract(n, part);
            q |= std::uint64_t{1} << i;
        }
    }
    // Round up when twice the remainder reaches the divisor.
    carried_out = false;
    if (not_less(shifted_left(n, 1), d)) {
        if (q == ~std::uint64_t{0}) {
            carried_out = true;
            return std::uint64_t{1} << 63;
        }
        ++q;
    }
    return q;
}

constexpr power_of_ten row(int k)
{
    bool carried_out = false;
    if (k > 0) {
        // c = 10^K / 2^ec with ec chosen so that 10^K has 64 bits above it.
        const wide n = power_of_ten_exact(k);
        const int ec = n.bit_length() - 64;
        std::uint64_t c = 0;
        if (ec <= 0) {
            c = rounded_quotient(shifted_left(n, -ec), power_of_two(0), carried_out);
        } else {
            c = rounded_quotient(n, power_of_two(ec), carried_out);
        }
        return {c, static_cast<std::int32_t>(ec + (carried_out ? 1 : 0))};
    }
    // c = 2^-ec / 10^-K, with 2^-ec just large enough to give 64 bits.
    const wide d = power_of_ten_exact(-k);
    const int s = d.bit_length() + 63;
    const std::uint64_t c = rounded_quotient(power_of_two(s), d, carried_out);
    return {c, static_cast<std::int32_t>(-s + (carried_out ? 1 : 0))};
}

constexpr std::array<power_of_ten, power_of_ten_count> derive_table()
{
    std::array<power_of_ten, power_of_ten_count> t{};
    int i = 0;
    for (int k = power_of_ten_lowest; k <= power_of_ten_highest; k += power_of_ten_step)
        if (k != 0) t[i++] = row(k);
    return t;
}

} // namespace power_of_ten_detail

inline constexpr std::array<power_of_ten, power_of_ten_count> powers_of_ten =
    power_of_ten_detail::derive_table();

// The row for K, a non-zero multiple of 18 from -306 to 324.
constexpr const power_of_ten& power_of_ten_for(int k)
{
    const int i = (k - power_of_ten_lowest) / power_of_ten_step;
    return powers_of_ten[k < 0 ? i : i - 1];
}
