/*
 * Decodes abbreviation declarations on demand. load walks the table once and records where each
 * low code starts; find reads the declaration again from there, or searches from the table's start
 * for higher codes. Specifications are not stored: the caller gets a cursor placed at the first
 * one.
 */
#include "backtrace/dwarf_abbrev.h"

#include "backtrace/dwarf_constants.h"

namespace {

// Reads the head of one declaration (code, tag, children flag); code 0 ends the table.
bool read_declaration(byte_cursor& cursor, std::uint64_t& code, abbreviation& found)
{
    code = cursor.read_uleb128();
    found.tag = cursor.read_uleb128();
    found.has_children = cursor.read_u8() != 0;
    found.specifications = cursor;
    return code != 0 && !cursor.failed();
}

// Moves past the specifications of the declaration just read.
bool skip_specifications(byte_cursor& cursor)
{
    attribute_specification attribute;
    while (next_attribute_specification(cursor, attribute)) {
    }
    return !cursor.failed();
}

} // namespace

bool next_attribute_specification(byte_cursor& specifications, attribute_specification& attribute)
{
    attribute.name = specifications.read_uleb128();
    attribute.form = specifications.read_uleb128();
    // This form keeps its value in the table itself, so it must be read for the cursor to reach
    // the next pair.
    attribute.implicit_const =
        attribute.form == form_implicit_const ? specifications.read_sleb128() : 0;
    // A name and form both 0 end the list.
    return !specifications.failed() && (attribute.name != 0 || attribute.form != 0);
}

bool abbreviation_table::load(byte_span section, std::uint64_t offset)
{
    *this = {};
    table_ = byte_cursor(section).at(offset);
    // The size limit lets every start + 1 fit the index's 32 bits.
    if (table_.failed() || section.size() >= UINT32_MAX) return false;
    byte_cursor cursor = table_;
    std::uint64_t code = 0;
    abbreviation entry;
    for (std::uint64_t start = cursor.offset();
         read_declaration(cursor, code, entry) && skip_specifications(cursor);
         start = cursor.offset()) {
        // The first declaration of a code wins. Damage ends the walk, but the entries before it
        // stay usable and load still succeeds.
        if (code < indexed_codes && declaration_[code] == 0)
            declaration_[code] = static_cast<std::uint32_t>(start + 1);
    }
    return true;
}

bool abbreviation_table::find(std::uint64_t code, abbreviation& found) const
{
    std::uint64_t read_code = 0;
    if (code < indexed_codes) {
        if (declaration_[code] == 0) return false;
        byte_cursor cursor = table_.at(declaration_[code] - 1);
        return read_declaration(cursor, read_code, found);
    }
    // Codes past the index: a search from the table's start, within the budget.
    byte_cursor cursor = table_;
    while (searched_ < search_budget && read_declaration(cursor, read_code, found)) {
        if (read_code == code) return true;
        const std::uint64_t start = cursor.offset();
        if (!skip_specifications(cursor)) return false;
        // The count carries over between calls; once it reaches the budget, every search for an
        // unindexed code fails until load resets it.
        searched_ += cursor.offset() - start + 1;
    }
    return false;
}
