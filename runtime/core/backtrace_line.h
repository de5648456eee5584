// The plain back-trace line: two blanks, "$" and the address in 16 upper-case
// hexadecimal digits.
#pragma once

#include <cstdint>

#include "base/short_text.h"

void append_address(short_text& text, std::uintptr_t address);
short_text plain_backtrace_line(std::uintptr_t address);
