// The exact way of the decimal conversion, for the few values whose rounding
// the 128-bit approximations of the powers of five cannot decide.
#pragma once

#include <cstdint>

// The bit pattern of significand × 10^exponent rounded to nearest binary64,
// ties to even, from the power of five applied exactly in integers; for
// significands >= 1 and exponents from power_of_five_lowest to
// power_of_five_highest (powers_of_five.h). No allocation, no floating-point
// operation.
[[gnu::cold]] std::uint64_t exact_decimal_to_binary(std::uint64_t significand,
                                                    std::int32_t exponent);
