// M × 10^E = M × 5^E × 2^E. The power of five is applied exactly in integers:
// multiplied in for E >= 0, divided out for E < 0 with enough quotient bits and
// a sticky bit from the remainder. The power of two only moves the binary
// exponent. One rounding routine then turns (leading bits, binary exponent,
// sticky) into the binary64 bit pattern. Powers up to 5^27 fit in one word and
// are handled in 128-bit arithmetic; larger ones use a fixed-size big integer.
// A faster approximate path can be placed in front of both in
// decimal_to_binary, as long as it falls back to them when it cannot decide.
#include "decimal_to_binary.h"

#include "big_unsigned.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::int32_t max_decimal_exponent = 999;

// 5^27 is the largest power of five below 2^64 (in fact below 2^63).
constexpr int max_word_power = 27;

constexpr auto word_powers_of_five = [] {
    struct table {
        std::uint64_t value[max_word_power + 1];
    } powers{};
    powers.value[0] = 1;
    for (int i = 1; i <= max_word_power; ++i) powers.value[i] = powers.value[i - 1] * 5;
    return powers;
}();

// bit_width(5^e) = floor(e × log2 5) + 1, bounded with log2 5 < 2.321929.
constexpr unsigned max_power_bits = max_decimal_exponent * 2321929u / 1000000u + 1;

// The largest numbers: M × 5^E (64 + max_power_bits bits) for E >= 0, and for
// E < 0 the dividend and the shifted divisor, both of bit_width(5^-E) + 63 bits.
constexpr std::size_t big_words = (64 + max_power_bits + 63) / 64;
using big_number = big_unsigned<big_words>;

template <std::size_t words>
constexpr void multiply_by_power_of_five(big_unsigned<words>& number, std::int32_t exponent)
{
    for (; exponent >= max_word_power; exponent -= max_word_power)
        number.multiply(word_powers_of_five.value[max_word_power]);
    if (exponent > 0) number.multiply(word_powers_of_five.value[exponent]);
}

// The capacity holds the largest product, computed here with one word to spare.
static_assert([] {
    big_unsigned<big_words + 1> largest(~std::uint64_t{0});
    multiply_by_power_of_five(largest, max_decimal_exponent);
    return largest.bit_length() <= big_number::capacity_bits &&
           largest.bit_length() == 64 + max_power_bits;
}());

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t infinity_bits = 0x7FF0000000000000;
constexpr std::uint64_t hidden_bit = std::uint64_t{1} << 52;
constexpr int min_lsb_exponent = -1074;    // weight of the lowest bit of a subnormal
constexpr int exponent_bias_of_lsb = 1075; // biased exponent = lsb exponent + this

// The magnitude value with bits × 2^exponent <= value < (bits + 1) × 2^exponent,
// the first equality holding exactly when `sticky` is false, rounded to nearest
// binary64 with ties to even; the result is its bit pattern. When `sticky` is set,
// bits must have at least 54 significant bits so that the round bit is among them.
std::uint64_t round_to_binary64(std::uint64_t bits, int exponent, bool sticky)
{
    if (bits == 0) return 0;
    const int top_exponent = exponent + std::bit_width(bits) - 1;
    int lsb_exponent = top_exponent - 52;
    if (lsb_exponent < min_lsb_exponent) lsb_exponent = min_lsb_exponent;

    const int dropped = lsb_exponent - exponent;
    std::uint64_t kept;
    if (dropped <= 0) {
        // Exact: at most 53 significant bits, moved up to the result's lsb.
        kept = bits << -dropped;
    } else {
        bool round_bit;
        bool below_round_bit;
        if (dropped > 64) {
            kept = 0;
            round_bit = false;
            below_round_bit = true;
        } else if (dropped == 64) {
            kept = 0;
            round_bit = (bits >> 63) != 0;
            below_round_bit = (bits << 1) != 0 || sticky;
        } else {
            kept = bits >> dropped;
            round_bit = ((bits >> (dropped - 1)) & 1) != 0;
            below_round_bit = (bits & ((std::uint64_t{1} << (dropped - 1)) - 1)) != 0 || sticky;
        }
        if (round_bit && (below_round_bit || (kept & 1) != 0)) {
            ++kept;
            if (kept == hidden_bit << 1) {
                kept >>= 1;
                ++lsb_exponent;
            }
        }
    }

    // Below the hidden bit only at the lowest exponent: a subnormal (or zero).
    // Rounding a subnormal up to the hidden bit gives biased exponent 1.
    if (kept < hidden_bit) return kept;
    const int biased_exponent = lsb_exponent + exponent_bias_of_lsb;
    if (biased_exponent >= 2047) return infinity_bits;
    return (static_cast<std::uint64_t>(biased_exponent) << 52) | (kept - hidden_bit);
}

// Rounds value × 2^exponent, taking the value's leading 64 bits.
std::uint64_t round_wide(unsigned __int128 value, int exponent, bool sticky)
{
    const auto high = static_cast<std::uint64_t>(value >> 64);
    if (high == 0) return round_to_binary64(static_cast<std::uint64_t>(value), exponent, sticky);
    const int shift = std::bit_width(high);
    const bool below = (value & ((static_cast<unsigned __int128>(1) << shift) - 1)) != 0;
    return round_to_binary64(static_cast<std::uint64_t>(value >> shift), exponent + shift,
                             sticky || below);
}

// For exponents with 5^|exponent| below 2^64.
std::uint64_t convert_with_words(std::uint64_t significand, std::int32_t exponent)
{
    if (exponent >= 0) {
        const unsigned __int128 product =
            static_cast<unsigned __int128>(significand) * word_powers_of_five.value[exponent];
        return round_wide(product, exponent, false);
    }
    // M / 5^k with the dividend shifted so that the quotient q lies in
    // (2^62, 2^64): value = (q + r / 5^k) × 2^(-shift - k). The dividend has
    // bit_width(5^k) + 63 <= 126 bits.
    const std::int32_t k = -exponent;
    const std::uint64_t divisor = word_powers_of_five.value[k];
    const int shift = std::bit_width(divisor) - std::bit_width(significand) + 63;
    const unsigned __int128 dividend = static_cast<unsigned __int128>(significand) << shift;
    const auto quotient = static_cast<std::uint64_t>(dividend / divisor);
    const bool remainder = dividend % divisor != 0;
    return round_to_binary64(quotient, -shift - k, remainder);
}

// For every exponent of the domain, with exact big-integer arithmetic.
std::uint64_t convert_with_big_numbers(std::uint64_t significand, std::int32_t exponent)
{
    if (exponent >= 0) {
        big_number product(significand);
        multiply_by_power_of_five(product, exponent);
        const unsigned length = product.bit_length();
        if (length <= 64) return round_to_binary64(product.bits_from(0), exponent, false);
        const unsigned shift = length - 64;
        return round_to_binary64(product.bits_from(shift), exponent + static_cast<int>(shift),
                                 product.any_bit_below(shift));
    }
    // As in convert_with_words: the quotient of (M × 2^shift) / 5^k lies in
    // (2^62, 2^64) and is found one bit at a time, from bit 63 down, by
    // subtracting the divisor × 2^i whenever it fits.
    const std::int32_t k = -exponent;
    big_number divisor(1);
    multiply_by_power_of_five(divisor, k);
    const int shift = static_cast<int>(divisor.bit_length()) - std::bit_width(significand) + 63;
    big_number remainder(significand);
    remainder.shift_left(static_cast<unsigned>(shift));
    big_number shifted_divisor = divisor;
    shifted_divisor.shift_left(63);
    std::uint64_t quotient = 0;
    for (int bit = 63; bit >= 0; --bit) {
        if (remainder >= shifted_divisor) {
            remainder.subtract(shifted_divisor);
            quotient |= std::uint64_t{1} << bit;
        }
        shifted_divisor.shift_right(1);
    }
    return round_to_binary64(quotient, -shift - k, !remainder.is_zero());
}

} // namespace

double decimal_to_binary(std::uint64_t significand, std::int32_t exponent, bool negative)
{
    std::uint64_t magnitude;
    if (significand == 0 || exponent < -max_decimal_exponent)
        magnitude = 0;
    else if (exponent > max_decimal_exponent)
        magnitude = infinity_bits;
    else if (exponent >= -max_word_power && exponent <= max_word_power)
        magnitude = convert_with_words(significand, exponent);
    else
        magnitude = convert_with_big_numbers(significand, exponent);
    return std::bit_cast<double>(negative ? magnitude | sign_bit : magnitude);
}
