// Back-trace lines in the source-line form: the plain line, then the routine
// name, the line number and the source file that the debug information of the
// program's own image records for the programs' own source. That source is
// the compile unit of the program's main routine: whatever else an image
// carries debug information for (the start-up objects a toolchain links in)
// and every other image (system libraries, the loader) give plain lines.
#pragma once

#include <cstdint>

#include "backtrace/code_address.h"
#include "base/short_text.h"

// "  $" and the address in 16 hexadecimal digits; then "  " and the routine
// name when one was found; then, when a file was found, ", " (after a name),
// " line " and the number (when not 0), " of " and the file name. A fault's
// own address gets the routine and the row that hold its instruction; a
// return address, those of the call just before it.
short_text debug_backtrace_line(std::uintptr_t address, address_kind kind);

// Notes the image that holds `main_address`, an address inside the
// program's main routine (after its start), as the program's, and that
// routine's compile unit as the programs' own source, both looked up at the
// first line made; then installs debug_backtrace_line as the back-trace line
// maker. Reads nothing of the image's files.
void initialise_debug_backtrace(std::uintptr_t main_address);
