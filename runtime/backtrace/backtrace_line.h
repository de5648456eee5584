// Back-trace lines: the maker in use, and the plain line: two blanks, "$" and
// the address in 16 upper-case hexadecimal digits.
#pragma once

#include <cstdint>

#include "base/short_text.h"

void append_address(short_text& text, std::uintptr_t address);
short_text plain_backtrace_line(std::uintptr_t address);

// Turns one code address into one back-trace line of at most 255 characters.
using backtrace_line_maker = short_text (*)(std::uintptr_t address);

// The maker of the reports' lines: the plain line until the back-trace
// module installs its own.
extern backtrace_line_maker format_backtrace_line;
