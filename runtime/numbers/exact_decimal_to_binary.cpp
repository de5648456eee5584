// The exact way: M × 10^E = M × 5^E × 2^E with the power of five applied
// exactly in integers, multiplied in for E >= 0, divided out for E < 0 with
// enough quotient bits and a sticky bit from the remainder. Powers up to 5^27
// fit in one word and are handled in 128-bit arithmetic; larger ones use a
// fixed-size big integer. The power of two only moves the binary exponent.
#include "numbers/exact_decimal_to_binary.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/big_unsigned.h"
#include "numbers/powers_of_five.h"
#include "numbers/round_to_binary64.h"

namespace {

// The widest exponent that reaches the exact way: outside
// [power_of_five_lowest, power_of_five_highest] the result is zero or infinity.
constexpr std::int32_t max_decimal_exponent = -power_of_five_lowest;

constexpr auto word_powers_of_five = [] {
    struct table {
        std::uint64_t value[one_word_power_of_five_highest + 1];
    } powers{};
    powers.value[0] = 1;
    for (int i = 1; i <= one_word_power_of_five_highest; ++i)
        powers.value[i] = powers.value[i - 1] * 5;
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
    for (; exponent >= one_word_power_of_five_highest; exponent -= one_word_power_of_five_highest)
        number.multiply(word_powers_of_five.value[one_word_power_of_five_highest]);
    if (exponent > 0) number.multiply(word_powers_of_five.value[exponent]);
}

// The capacity holds the largest product, computed here with one word to spare.
static_assert([] {
    big_unsigned<big_words + 1> largest(~std::uint64_t{0});
    multiply_by_power_of_five(largest, max_decimal_exponent);
    return largest.bit_length() <= big_number::capacity_bits &&
           largest.bit_length() == 64 + max_power_bits;
}());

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
    // (2^62, 2^64).
    const std::int32_t k = -exponent;
    big_number divisor(1);
    multiply_by_power_of_five(divisor, k);
    const int shift = static_cast<int>(divisor.bit_length()) - std::bit_width(significand) + 63;
    big_number remainder(significand);
    remainder.shift_left(static_cast<unsigned>(shift));
    const std::uint64_t quotient = remainder.reduce_modulo(divisor);
    return round_to_binary64(quotient, -shift - k, !remainder.is_zero());
}

} // namespace

std::uint64_t exact_decimal_to_binary(std::uint64_t significand, std::int32_t exponent)
{
    if (exponent >= -one_word_power_of_five_highest && exponent <= one_word_power_of_five_highest)
        return convert_with_words(significand, exponent);
    return convert_with_big_numbers(significand, exponent);
}
