// Correctly rounded conversion of a decimal value M × 10^E to binary64, for the
// real reader.
#pragma once

#include <cstdint>

// value = significand × 10^exponent, rounded to nearest binary64, ties to even;
// overflow gives infinity, values below the normal range give subnormals or zero;
// the sign is applied last (negative zero when the magnitude rounds to zero).
//
// Correctly rounded for every 64-bit significand and every exponent:
// significand 0, or an exponent below -342, gives zero; an exponent above 308
// (with significand >= 1) gives infinity.
// No allocation. At most one floating-point operation, on exact operands and
// far from overflow or underflow: it cannot trap, and it rounds to nearest in
// the programs' (and the platform's default) rounding mode.
double decimal_to_binary(std::uint64_t significand, std::int32_t exponent, bool negative);
