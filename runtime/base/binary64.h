// The layout of a binary64 value: the sign bit, an 11-bit biased exponent and
// a 52-bit fraction, with the facts the readers and writers of reals share.
#pragma once

#include <bit>
#include <cstdint>

namespace binary64 {

inline constexpr int fraction_bits = 52;
inline constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
// The implicit leading bit of a normal value, just above the fraction.
inline constexpr std::uint64_t hidden_bit = std::uint64_t{1} << fraction_bits;
inline constexpr std::uint64_t fraction_mask = hidden_bit - 1;
// The biased exponent of infinities and NaNs, all ones.
inline constexpr int special_exponent = 0x7FF;
// +infinity; a magnitude above it is a NaN.
inline constexpr std::uint64_t infinity_bits = std::uint64_t{special_exponent} << fraction_bits;
// value = 1.fraction × 2^(biased exponent − exponent_bias) for a normal value.
inline constexpr int exponent_bias = 1023;
// The weight of a subnormal's lowest bit, and of the lowest bit of every
// value with biased exponent 1: 2^-1074.
inline constexpr int lowest_bit_exponent = 1 - exponent_bias - fraction_bits;

// The value with the bit pattern `magnitude` (sign bit clear) and the sign.
constexpr double with_sign(bool negative, std::uint64_t magnitude)
{
    return std::bit_cast<double>(negative ? magnitude | sign_bit : magnitude);
}

} // namespace binary64
