// DWARF units of .debug_info: finding the unit for an address through
// .debug_aranges, the unit header and its root entry, the attribute forms,
// and the walk over the unit's entries for the subprogram that holds an address.
#pragma once

#include <cstdint>
#include <string_view>

#include "backtrace/byte_cursor.h"
#include "backtrace/debug_sections.h"
#include "backtrace/dwarf_abbrev.h"

inline constexpr std::uint64_t no_offset = ~std::uint64_t{0};

// What the size of a form's value depends on.
struct form_context {
    std::uint64_t unit_offset = 0; // unit-relative references count from here
    std::uint16_t version = 0;
    std::uint8_t address_size = 0;
    bool is64 = false; // 64-bit DWARF format: 8-byte section offsets
};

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
};

// The offsets of up to `capacity` distinct units that .debug_aranges gives a
// range holding `address` (start < address <= end); returns how many.
int find_units_for_address(byte_span aranges, std::uint64_t address, std::uint64_t* unit_offsets,
                           int capacity);

// The unit whose header is at `offset` in .debug_info; false when its header,
// abbreviations or root entry cannot be read.
bool read_unit(const debug_sections& sections, std::uint64_t offset, dwarf_unit& unit);

enum class value_class {
    none, // a value this reader does not use (blocks, flags, signatures ...)
    constant,
    address,
    address_index,      // into .debug_addr
    text,               // inline string
    string_offset,      // into .debug_str
    line_string_offset, // into .debug_line_str
    string_index,       // into .debug_str_offsets
    entry_reference,    // offset of an entry in .debug_info
    section_offset,
    range_list_index, // into the unit's .debug_rnglists offsets
};

struct attribute_value {
    value_class kind = value_class::none;
    std::uint64_t value = 0;
    std::string_view text;
};

// Reads one attribute value of `form`; false for a form this reader does not
// know, after which the rest of the unit cannot be read.
bool read_attribute(byte_cursor& entry, const form_context& context, std::uint64_t form,
                    std::int64_t implicit_const, attribute_value& value);

// The text of a string-class value; empty when it cannot be read.
std::string_view attribute_string(const debug_sections& sections, const dwarf_unit& unit,
                                  const attribute_value& value);

// The recorded name of the subprogram entry of `unit` whose address range
// strictly contains `address`; empty when there is none.
std::string_view find_routine_name(const debug_sections& sections, const dwarf_unit& unit,
                                   std::uint64_t address);
