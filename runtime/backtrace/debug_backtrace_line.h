// Back-trace lines in the source-line form: the plain line, then the routine
// name, the line number and the source file that the debug information of the
// program's own image records for the programs' own source. That source is
// the compile unit of the program's main routine: whatever else an image
// carries debug information for (the start-up objects a toolchain links in)
// and every other image (system libraries, the loader) give plain lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "backtrace/byte_cursor.h"
#include "base/short_text.h"

// What the debug information says about one code address; the texts point
// into the image's mapped debug data and stay valid until the next lookup.
struct source_position {
    std::string_view routine; // empty when no routine holds the address
    std::string_view file;    // bare file name; empty when no line was found
    std::uint64_t line = 0;   // 0 when the line table records none
};

// The position of a run-time code address in the program's own source, once
// initialise_debug_backtrace has found it; nothing for any other address.
source_position find_source_position(std::uintptr_t address);

// The position of a file address in the ELF or PE file held in `file`, in
// the compile unit that holds `main_address`, a file address inside the
// program's main routine: addresses as the file's debug information gives
// them (for PE, including the image base).
source_position find_source_position_in_file(byte_span file, std::uint64_t file_address,
                                             std::uint64_t main_address);

// "  $" and the address in 16 hexadecimal digits; then "  " and the routine
// name when one was found; then, when a file was found, ", " (after a name),
// " line " and the number (when not 0), " of " and the file name.
short_text debug_backtrace_line(std::uintptr_t address);

// Keeps the debug information of the image that holds `main_address`, an
// address inside the program's main routine (after its start), and that
// routine's compile unit as the programs' own source; then installs
// debug_backtrace_line as the back-trace line maker.
void initialise_debug_backtrace(std::uintptr_t main_address);
