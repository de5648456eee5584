// The DWARF sections of an image file, kept by name by the ELF and the
// PE/COFF readers.
#pragma once

#include <string_view>

#include "backtrace/byte_cursor.h"

// The DWARF sections of one image file; an absent section is empty.
struct debug_sections {
    byte_span info, abbrev, line;               // needed for any lookup
    byte_span aranges;                          // the units' ranges, when written
    byte_span str, line_str, str_offsets, addr; // read when the forms refer to them
    byte_span rnglists, ranges;                 // range lists of DWARF 5 and of 2 to 4

    bool complete() const { return !info.empty() && !abbrev.empty() && !line.empty(); }
};

// True when `name` is one of the DWARF sections read and none of that name
// is kept yet: its contents are then worth fetching.
bool wants_debug_section(std::string_view name, const debug_sections& sections);

// Keeps `bytes` as the section called `name` when that is one of the DWARF
// sections read and the first section of that name.
void keep_debug_section(std::string_view name, byte_span bytes, debug_sections& sections);
