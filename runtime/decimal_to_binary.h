// Exact conversion of a decimal value M × 10^E to binary64, for the real reader.
#pragma once

#include <cstdint>

// value = significand × 10^exponent, rounded to nearest binary64, ties to even;
// overflow gives infinity, values below the normal range give subnormals or zero;
// the sign is applied last (negative zero when the magnitude rounds to zero).
//
// Made for 1 <= significand <= 10^19 and -1000 < exponent < 1000, correctly
// rounded there; it is also defined outside: significand 0 or exponent <= -1000
// gives zero, exponent >= 1000 (with significand >= 1) gives infinity.
// Integer arithmetic only: no floating-point operation, no allocation.
double decimal_to_binary(std::uint64_t significand, std::int32_t exponent, bool negative);
