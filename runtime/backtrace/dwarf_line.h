// The DWARF line program (.debug_line, versions 2 to 5): the source line
// and file of a code address.
#pragma once

#include <cstdint>
#include <string_view>

#include "backtrace/code_address.h"
#include "backtrace/dwarf_units.h"

struct line_position {
    bool found = false; // a row was found
    std::uint64_t line = 0;
    std::string_view file; // bare name, without directory; empty when unknown
};

// The row of the unit's line program with the largest address that may give
// `address` its line (row_may_hold: at or below a fault's, strictly below a
// return address), within the sequence whose code holds the address
// (code_holds, from its first row to its end address).
line_position find_line(const debug_sections& sections, const dwarf_unit& unit,
                        std::uint64_t address, address_kind kind);
