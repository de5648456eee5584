// The source position of a code address, as the debug information of its
// image records it: what debug_backtrace_line writes, and what the tests and
// fuzz targets examine directly.
#pragma once

#include <cstdint>
#include <string_view>

#include "backtrace/byte_cursor.h"
#include "backtrace/code_address.h"

// What the debug information says about one code address; the texts point
// into the image's mapped debug data and stay valid until the next lookup.
struct source_position {
    std::string_view routine; // empty when no routine holds the address
    std::string_view file;    // bare file name; empty when no line was found
    std::uint64_t line = 0;   // 0 when the line table records none
};

// Notes the image that holds `main_address`, an address inside the
// program's main routine, as the program's, and that routine's compile unit
// as the programs' own source, both looked up at the first position asked
// for. Reads nothing of the image's files.
void note_program_main(std::uintptr_t main_address);

// The position of a run-time code address in the program's own source, as
// noted by note_program_main; nothing for any other address.
source_position find_source_position(std::uintptr_t address, address_kind kind);

// The position of a file address in the ELF or PE file held in `file`, in
// the compile unit that holds `main_address`, a file address inside the
// program's main routine: addresses as the file's debug information gives
// them (for PE, including the image base); `file_address` is a return
// address unless `kind` says otherwise.
source_position find_source_position_in_file(byte_span file, std::uint64_t file_address,
                                             std::uint64_t main_address,
                                             address_kind kind = address_kind::return_address);
