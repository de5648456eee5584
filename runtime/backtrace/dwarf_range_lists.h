// Range lists: the address ranges of an entry that lie apart (a routine in
// two parts), listed in .debug_rnglists (DWARF 5) or .debug_ranges (DWARF 2
// to 4).
#pragma once

#include <cstdint>

#include "backtrace/code_address.h"
#include "backtrace/debug_sections.h"
#include "backtrace/dwarf_forms.h"
#include "backtrace/dwarf_units.h"

// Whether a range of the list that `ranges`, a DW_AT_ranges value of `unit`,
// refers to holds `address` by `holds`: as a routine's range does
// (routine_holds), or a unit's code (code_holds); false as well when the list
// cannot be read up to such a range.
bool range_list_holds(const debug_sections& sections, const dwarf_unit& unit,
                      const attribute_value& ranges, std::uint64_t address, address_kind kind,
                      range_rule holds = routine_holds);
