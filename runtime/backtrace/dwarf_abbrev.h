// The abbreviation table of one DWARF unit: for each abbreviation code, the
// entry's tag, whether it has children, and its attribute specifications.
#pragma once

#include <cstdint>

#include "backtrace/byte_cursor.h"

struct abbreviation {
    std::uint64_t tag = 0;
    bool has_children = false;
    byte_cursor specifications; // read with next_attribute_specification
};

struct attribute_specification {
    std::uint64_t name = 0;
    std::uint64_t form = 0;
    std::int64_t implicit_const = 0; // the value of DW_FORM_implicit_const
};

// The next attribute of an abbreviation; false after the last one or
// when the list is damaged.
bool next_attribute_specification(byte_cursor& specifications, attribute_specification& attribute);

class abbreviation_table {
  public:
    // The table at `offset` in .debug_abbrev; false when it cannot be read.
    bool load(byte_span section, std::uint64_t offset);
    bool find(std::uint64_t code, abbreviation& found) const;

  private:
    // Codes below this are found directly; GCC numbers them from 1 up.
    static constexpr std::uint64_t indexed_codes = 1024;
    // Bytes that searches for unindexed codes may pass over the table's life:
    // a damaged unit full of such codes cannot take unbounded time.
    static constexpr std::uint64_t search_budget = std::uint64_t{1} << 24;

    byte_cursor table_;
    std::uint32_t declaration_[indexed_codes] = {}; // offset + 1 in .debug_abbrev, 0 for none
    mutable std::uint64_t searched_ = 0;
};
