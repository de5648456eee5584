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

// The position of a run-time code address in the program's own source, once
// initialise_debug_backtrace has found it; nothing for any other address.
source_position find_source_position(std::uintptr_t address, address_kind kind);

// The position of a file address in the ELF or PE file held in `file`, in
// the compile unit that holds `main_address`, a file address inside the
// program's main routine: addresses as the file's debug information gives
// them (for PE, including the image base); `file_address` is a return
// address unless `kind` says otherwise.
source_position find_source_position_in_file(byte_span file, std::uint64_t file_address,
                                             std::uint64_t main_address,
                                             address_kind kind = address_kind::return_address);
