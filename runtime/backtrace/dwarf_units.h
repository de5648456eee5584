// DWARF units of .debug_info: finding the units for an address (through
// .debug_aranges, or the units' own ranges), the unit header and its root entry, the values that
// the unit's bases resolve (strings, addresses), and the walk over the unit's entries for the
// subprogram that holds an address.
#pragma once

#include <cstdint>
#include <string_view>

#include "backtrace/byte_cursor.h"
#include "backtrace/code_address.h"
#include "backtrace/debug_sections.h"
#include "backtrace/dwarf_abbrev.h"
#include "backtrace/dwarf_forms.h"

struct dwarf_unit {
    form_context form;
    std::uint64_t end = 0;         // offset in .debug_info one past the unit
    std::uint64_t first_entry = 0; // offset of the root entry
    abbreviation_table abbreviations;
    // From the root entry; no_offset when absent.
    std::uint64_t base_address = 0; // DW_AT_low_pc, the base of range lists
    std::uint64_t line_offset = no_offset;
    std::uint64_t str_offsets_base = no_offset;
    std::uint64_t addr_base = no_offset;
    std::uint64_t rnglists_base = no_offset;
    // The root entry's own ranges: low and high pc, or a range list.
    attribute_value low_pc, high_pc, ranges;
};

// The offsets of up to `capacity` distinct units that .debug_aranges gives a
// range holding `address` (code_holds); returns how many.
int find_units_for_address(byte_span aranges, std::uint64_t address, address_kind kind,
                           std::uint64_t* unit_offsets, int capacity);

// The offsets of up to `capacity` distinct units that hold `address`: those
// that .debug_aranges gives, or, when it gives none (clang writes no
// .debug_aranges unless asked), those whose root entry's ranges hold it,
// each unit of .debug_info read in turn; returns how many.
int find_units_holding(const debug_sections& sections, std::uint64_t address, address_kind kind,
                       std::uint64_t* unit_offsets, int capacity);

// The unit whose header is at `offset` in .debug_info; false when its header,
// abbreviations or root entry cannot be read.
bool read_unit(const debug_sections& sections, std::uint64_t offset, dwarf_unit& unit);

// The text of a string-class value; empty when it cannot be read.
std::string_view attribute_string(const debug_sections& sections, const dwarf_unit& unit,
                                  const attribute_value& value);

// The address of an address-class value, read from .debug_addr for an
// index; false when it cannot be read.
bool attribute_address(const debug_sections& sections, const dwarf_unit& unit,
                       const attribute_value& value, std::uint64_t& address);

// The recorded name of the subprogram entry of `unit` whose address range
// holds `address` (routine_holds); empty when there is none.
std::string_view find_routine_name(const debug_sections& sections, const dwarf_unit& unit,
                                   std::uint64_t address, address_kind kind);
