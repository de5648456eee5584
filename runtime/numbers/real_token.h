// The syntax of a real token, and its value.
#pragma once

#include <cstdint>
#include <string_view>

// The decimal content of a numeric real token: value = significand × 10^exponent.
struct decimal_real {
    bool negative = false;
    std::uint64_t significand = 0; // the first 19 significant digits, rounded by the 20th
    std::int32_t exponent = 0;     // clamped to [-1000, 1000]
};

// False when the token is not a valid real; `value` is then unchanged.
bool parse_real(std::string_view token, double& value);

// The tokenizer alone: false for tokens that are not digits, point and exponent
// (Inf and Nan words included).
bool scan_decimal_real(std::string_view token, decimal_real& result);
