// The syntax of an integer token: sign, base prefix, digits, 64-bit limits.
#pragma once

#include <cstdint>
#include <string_view>

// False when the token is not a valid integer; `value` is then unchanged.
bool parse_integer(std::string_view token, std::int64_t& value);
