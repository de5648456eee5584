// The value of a decimal digit byte, for the number readers.
#pragma once

// 0 to 9 for a digit byte; any other byte gives more than 9.
constexpr unsigned decimal_digit_value(char c)
{
    return static_cast<unsigned char>(c - '0');
}
