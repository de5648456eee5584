// DWARF attribute forms: how long each form's value is, and which kind of
// value it gives, as far as the lookups need one.
#pragma once

#include <cstdint>
#include <string_view>

#include "backtrace/byte_cursor.h"

inline constexpr std::uint64_t no_offset = ~std::uint64_t{0};

// What the size of a form's value depends on.
struct form_context {
    std::uint64_t unit_offset = 0; // unit-relative references count from here
    std::uint16_t version = 0;
    std::uint8_t address_size = 0;
    bool is64 = false; // 64-bit DWARF format: 8-byte section offsets
};

// The size of a section offset in the format of `context`.
inline std::uint64_t offset_size(const form_context& context)
{
    return context.is64 ? 8 : 4;
}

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

// The offset that a constant or section-offset value gives; no_offset otherwise.
std::uint64_t offset_value(const attribute_value& value);
