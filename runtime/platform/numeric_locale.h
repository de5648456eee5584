// The separators of numbers in the user's environment. Each system's folder
// implements it (numeric_locale.cpp).
#pragma once

#include <cstdint>

// The first character of the decimal and of the thousands separator of the
// numeric category that the user's environment selects, when it is ASCII (0
// when that separator is empty or begins beyond ASCII).
struct separator_bytes {
    std::uint8_t decimal = 0;
    std::uint8_t thousands = 0;
};

// False when the locale cannot be read.
bool read_numeric_separators(separator_bytes& separators);
