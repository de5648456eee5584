// The value of a decimal digit byte, and the run of digits, for the number
// readers.
#pragma once

#include <cstdint>

// 0 to 9 for a digit byte; any other byte gives more than 9.
constexpr unsigned decimal_digit_value(char c)
{
    return static_cast<unsigned char>(c - '0');
}

// The run of decimal digits from p, before end: value := value × 10^length +
// the run's value (wrapping modulo 2^64 past 19 digits); returns where the
// run ends, at the first non-digit or at end.
constexpr const char* take_decimal_digits(const char* p, const char* const end,
                                          std::uint64_t& value)
{
    for (; p < end; ++p) {
        const unsigned d = decimal_digit_value(*p);
        if (d > 9) break;
        value = value * 10 + d;
    }
    return p;
}
