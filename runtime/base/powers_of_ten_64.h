// The powers of ten that fit in 64 bits, and the number of decimal digits of
// a 64-bit integer that they give.
#pragma once

#include <bit>
#include <cstdint>

// 10^0 to 10^19.
inline constexpr std::uint64_t powers_of_ten_64[20] = {1u,
                                                       10u,
                                                       100u,
                                                       1000u,
                                                       10000u,
                                                       100000u,
                                                       1000000u,
                                                       10000000u,
                                                       100000000u,
                                                       1000000000u,
                                                       10000000000u,
                                                       100000000000u,
                                                       1000000000000u,
                                                       10000000000000u,
                                                       100000000000000u,
                                                       1000000000000000u,
                                                       10000000000000000u,
                                                       100000000000000000u,
                                                       1000000000000000000u,
                                                       10000000000000000000u};

// The number of decimal digits of v >= 1 (0 for v = 0): bit_width × log10 2,
// from below, and one more when v reaches the next power of ten.
constexpr int decimal_length(std::uint64_t v)
{
    const int estimate = (static_cast<int>(std::bit_width(v)) * 1233) >> 12;
    return estimate + (v >= powers_of_ten_64[estimate] ? 1 : 0);
}
