// Back-trace lines in the source-line form: the plain line, then the routine
// name, the line number and the source file that the debug information of the
// address's own image records.
#pragma once

#include <cstdint>

#include "base/short_text.h"

// "  $" and the address in 16 hexadecimal digits; then "  " and the routine
// name when one was found; then, when a file was found, ", " (after a name),
// " line " and the number (when not 0), " of " and the file name.
short_text debug_backtrace_line(std::uintptr_t address);

// Installs debug_backtrace_line as the back-trace line maker.
void initialise_debug_backtrace();
