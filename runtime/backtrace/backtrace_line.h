// Back-trace lines: the maker in use, and the plain line: two blanks, "$" and
// the address in 16 upper-case hexadecimal digits.
#pragma once

#include <cstdint>

#include "backtrace/code_address.h"
#include "base/short_text.h"

void append_address(short_text& text, std::uintptr_t address);
short_text plain_backtrace_line(std::uintptr_t address,
                                address_kind kind = address_kind::return_address);

// Turns one code address into one back-trace line of at most 255 characters.
// A report's own address is a fault's (the faulting instruction) after a
// trap; every other address it writes is a return address.
using backtrace_line_maker = short_text (*)(std::uintptr_t address, address_kind kind);

// The maker of the reports' lines: the plain line until the back-trace
// module installs its own.
extern backtrace_line_maker format_backtrace_line;
