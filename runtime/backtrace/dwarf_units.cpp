/*
 * Leads from a code address to its DWARF unit and on to the name of the routine there.
 * find_units_holding gives the offsets of candidate units, read_unit decodes the header and root
 * entry of one, and find_routine_name, which needs a unit so read, passes over its entries to find
 * the subprogram. Attribute values are first read in raw form and later resolved by
 * attribute_string and attribute_address, since indexed forms need bases that the root entry
 * supplies. Two static units serve as working space shared between calls, so calls that use them
 * must not overlap.
 */
#include "backtrace/dwarf_units.h"

#include "backtrace/dwarf_constants.h"
#include "backtrace/dwarf_range_lists.h"

int find_units_for_address(byte_span aranges, std::uint64_t address, address_kind kind,
                           std::uint64_t* unit_offsets, int capacity)
{
    int count = 0;
    byte_cursor sets(aranges);
    while (!sets.at_end() && count < capacity) {
        const std::uint64_t set_start = sets.offset();
        bool is64 = false;
        const std::uint64_t length = sets.read_initial_length(is64);
        // Taking the whole set moves `sets` on to the next one, so a set that is refused or left
        // early below does not disturb the walk.
        byte_cursor set = sets.take(length);
        if (sets.failed()) break;
        const std::uint16_t version = set.read_u16();
        const std::uint64_t unit_offset = set.read_offset(is64);
        const std::uint8_t address_size = set.read_u8();
        const std::uint8_t segment_size = set.read_u8();
        if (set.failed() || version != 2 || address_size == 0 || address_size > 8 ||
            segment_size > 8)
            continue;
        // The first tuple starts at a multiple of the tuple size from the set's start.
        const std::uint64_t tuple_size = segment_size + 2u * address_size;
        const std::uint64_t header_size = set.offset() - set_start;
        // With 4-byte offsets the header takes 12 bytes. For 8-byte addresses without segments a
        // tuple is 16 bytes, so 4 are skipped; the outer remainder makes the skip 0 when the
        // header already ends on a multiple.
        set.skip((tuple_size - header_size % tuple_size) % tuple_size);
        while (!set.at_end() && !set.failed()) {
            set.skip(segment_size);
            const std::uint64_t start = set.read_unsigned(address_size);
            const std::uint64_t size = set.read_unsigned(address_size);
            // Measured from the start, so that no sum of garbage wraps.
            if (set.failed() || address < start || !code_holds(address - start, kind, 0, size))
                continue;
            bool known = false;
            // Several sets may name one unit; it is listed once, so that it does not use up the
            // caller's capacity.
            for (int i = 0; i < count; ++i) known = known || unit_offsets[i] == unit_offset;
            if (!known) unit_offsets[count++] = unit_offset;
            // All tuples of a set belong to the same unit, so one match settles the set.
            break;
        }
    }
    return count;
}

std::string_view attribute_string(const debug_sections& sections, const dwarf_unit& unit,
                                  const attribute_value& value)
{
    switch (value.kind) {
    case value_class::text:
        return value.text;
    case value_class::string_offset:
        return byte_cursor(sections.str).at(value.value).read_cstring();
    case value_class::line_string_offset:
        return byte_cursor(sections.line_str).at(value.value).read_cstring();
    case value_class::string_index: {
        if (unit.str_offsets_base == no_offset) return {};
        const std::uint64_t size = offset_size(unit.form);
        byte_cursor entry = byte_cursor(sections.str_offsets).at(unit.str_offsets_base);
        // Two steps lead to the text: the index picks an offset, and the offset a string in
        // .debug_str. With base 8, index 3 and 4-byte offsets, the offset is read at 8 + 12 = 20.
        entry.skip_items(value.value, size);
        const std::uint64_t offset = entry.read_offset(unit.form.is64);
        if (entry.failed()) return {};
        return byte_cursor(sections.str).at(offset).read_cstring();
    }
    default:
        return {};
    }
}

// Resolves a direct address or an index into .debug_addr. For a value of another kind, an absent
// attribute among them, it returns false and leaves `address` as it was, which read_unit relies on
// for its base address.
bool attribute_address(const debug_sections& sections, const dwarf_unit& unit,
                       const attribute_value& value, std::uint64_t& address)
{
    if (value.kind == value_class::address) {
        address = value.value;
        return true;
    }
    if (value.kind != value_class::address_index || unit.addr_base == no_offset) return false;
    byte_cursor entry = byte_cursor(sections.addr).at(unit.addr_base);
    const std::uint64_t size = unit.form.address_size;
    entry.skip_items(value.value, size);
    address = entry.read_unsigned(size);
    return !entry.failed();
}

namespace {

// The attributes of one entry that the lookups use; kind none when absent.
struct entry_attributes {
    attribute_value name, low_pc, high_pc, ranges, declaration, abstract_origin;
    attribute_value stmt_list, str_offsets_base, addr_base, rnglists_base;
};

// Reads the values of one entry and leaves `entries` at the next one. Even values of no interest
// must be read, because entries carry no length and a value's size is known only from its form.
// After false the position in `entries` is no longer a start of an entry.
bool read_entry(byte_cursor& entries, const dwarf_unit& unit, const abbreviation& abbrev,
                entry_attributes& attributes)
{
    attributes = {};
    byte_cursor specifications = abbrev.specifications;
    attribute_specification attribute;
    while (next_attribute_specification(specifications, attribute)) {
        attribute_value value;
        if (!read_attribute(entries, unit.form, attribute.form, attribute.implicit_const, value))
            return false;
        switch (attribute.name) {
        case at_name:
            attributes.name = value;
            break;
        case at_low_pc:
            attributes.low_pc = value;
            break;
        case at_high_pc:
            attributes.high_pc = value;
            break;
        case at_ranges:
            attributes.ranges = value;
            break;
        case at_specification:
            attributes.declaration = value;
            break;
        case at_abstract_origin:
            attributes.abstract_origin = value;
            break;
        case at_stmt_list:
            attributes.stmt_list = value;
            break;
        case at_str_offsets_base:
            attributes.str_offsets_base = value;
            break;
        case at_addr_base:
        case at_gnu_addr_base:
            // Both the DWARF 5 attribute and the GNU one land in the same field, so
            // attribute_address need not tell them apart.
            attributes.addr_base = value;
            break;
        case at_rnglists_base:
            attributes.rnglists_base = value;
            break;
        default:
            break;
        }
    }
    return !specifications.failed();
}

bool entry_holds(const debug_sections& sections, const dwarf_unit& unit,
                 const entry_attributes& entry, std::uint64_t address, address_kind kind,
                 range_rule holds = routine_holds)
{
    // A range list goes before the low and high addresses: a unit with scattered code may have a
    // low address that serves only as the base of its list.
    if (entry.ranges.kind != value_class::none) {
        return range_list_holds(sections, unit, entry.ranges, address, kind, holds);
    }
    std::uint64_t low = 0, high = 0;
    if (!attribute_address(sections, unit, entry.low_pc, low)) return false;
    if (entry.high_pc.kind == value_class::constant) {
        // The class of the value tells size from address: low 0x1000 and constant 0x40 end the
        // range at 0x1040, while an address is the end itself.
        high = low + entry.high_pc.value; // DWARF 4 on: the size of the range
    } else if (!attribute_address(sections, unit, entry.high_pc, high)) {
        return false;
    }
    return holds(address, kind, low, high);
}

// The offset of the header of the unit that holds `offset` in .debug_info.
bool find_unit_holding(byte_span info, std::uint64_t offset, std::uint64_t& unit_offset)
{
    byte_cursor units(info);
    while (!units.at_end()) {
        unit_offset = units.offset();
        bool is64 = false;
        units.skip(units.read_initial_length(is64));
        if (units.failed()) return false;
        // Units follow one another, so the first one that ends beyond `offset` holds it.
        if (offset < units.offset()) return true;
    }
    return false;
}

// The entry at `offset` in .debug_info; false when it cannot be read.
bool read_entry_at(const debug_sections& sections, const dwarf_unit& unit, std::uint64_t offset,
                   entry_attributes& entry)
{
    // References into the header or past the unit are refused, as no entry can start there; the
    // codes are also valid only with this unit's abbreviations.
    if (offset < unit.first_entry || offset >= unit.end) return false;
    byte_cursor entries = byte_cursor(sections.info).at(offset);
    abbreviation abbrev;
    return unit.abbreviations.find(entries.read_uleb128(), abbrev) &&
           read_entry(entries, unit, abbrev, entry);
}

// The name of a subprogram entry: its own, or that of the declaration or
// abstract instance it refers to (an out-of-line definition, a clone).
std::string_view entry_name(const debug_sections& sections, const dwarf_unit& unit,
                            const entry_attributes& entry)
{
    std::string_view name = attribute_string(sections, unit, entry.name);
    if (!name.empty()) return name;
    const dwarf_unit* current = &unit;
    // A copy, since each hop replaces it by the entry just read.
    entry_attributes referring = entry;
    static dwarf_unit other; // the unit of a reference into another unit
    // A clone usually needs two hops, to its abstract instance and from there to the declaration.
    // The limit ends the search when damaged entries refer to each other in a ring.
    for (int hop = 0; hop < 8; ++hop) {
        const attribute_value& target = referring.declaration.kind != value_class::none
                                            ? referring.declaration
                                            : referring.abstract_origin;
        if (target.kind != value_class::entry_reference) return {};
        const std::uint64_t offset = target.value;
        // The offset is tested against the unit reached last, not the first one, as a chain may
        // cross units more than once. Names and codes are then read with that unit's own bases and
        // abbreviations.
        if (offset < current->first_entry || offset >= current->end) {
            std::uint64_t unit_offset = 0;
            if (!find_unit_holding(sections.info, offset, unit_offset) ||
                !read_unit(sections, unit_offset, other))
                return {};
            current = &other;
        }
        entry_attributes referred;
        if (!read_entry_at(sections, *current, offset, referred)) return {};
        name = attribute_string(sections, *current, referred.name);
        if (!name.empty()) return name;
        referring = referred;
    }
    return {};
}

} // namespace

// Fills `unit` from the header and the root entry. It is filled step by step, so after false it
// may hold parts of two units and must not be used.
bool read_unit(const debug_sections& sections, std::uint64_t offset, dwarf_unit& unit)
{
    unit.form = {};
    byte_cursor header = byte_cursor(sections.info).at(offset);
    bool is64 = false;
    const std::uint64_t length = header.read_initial_length(is64);
    byte_cursor body = header.take(length);
    form_context& form = unit.form;
    form.unit_offset = offset;
    form.is64 = is64;
    form.version = body.read_u16();
    std::uint64_t abbrev_offset = 0;
    // Version 5 puts a unit type first and the address size before the abbreviation offset;
    // earlier versions have the two the other way round.
    if (form.version >= 5) {
        const std::uint8_t type = body.read_u8();
        form.address_size = body.read_u8();
        abbrev_offset = body.read_offset(is64);
        if (type == unit_type_skeleton || type == unit_type_split_compile) {
            body.skip(8); // unit id
        } else if (type == unit_type_type || type == unit_type_split_type) {
            body.skip(8); // type signature
            body.read_offset(is64);
        } else if (type != unit_type_compile && type != unit_type_partial) {
            return false;
        }
    } else {
        abbrev_offset = body.read_offset(is64);
        form.address_size = body.read_u8();
    }
    if (body.failed() || form.version < 2 || form.version > 5 || form.address_size == 0 ||
        form.address_size > 8)
        return false;
    unit.first_entry = body.offset();
    unit.end = body.end_offset();
    if (!unit.abbreviations.load(sections.abbrev, abbrev_offset)) return false;

    abbreviation abbrev;
    entry_attributes root;
    if (!unit.abbreviations.find(body.read_uleb128(), abbrev) ||
        !read_entry(body, unit, abbrev, root))
        return false;
    unit.line_offset = offset_value(root.stmt_list);
    unit.str_offsets_base = offset_value(root.str_offsets_base);
    unit.addr_base = offset_value(root.addr_base);
    unit.rnglists_base = offset_value(root.rnglists_base);
    unit.base_address = 0;
    // Comes after addr_base is set, because the low address may itself be an index into
    // .debug_addr. Without a low address the base stays 0, and the result is not needed.
    attribute_address(sections, unit, root.low_pc, unit.base_address);
    unit.low_pc = root.low_pc;
    unit.high_pc = root.high_pc;
    unit.ranges = root.ranges;
    return true;
}

int find_units_holding(const debug_sections& sections, std::uint64_t address, address_kind kind,
                       std::uint64_t* unit_offsets, int capacity)
{
    int count = find_units_for_address(sections.aranges, address, kind, unit_offsets, capacity);
    // The full pass below runs only when .debug_aranges names no unit, either because the section
    // is absent or because it does not cover this address.
    if (count > 0) return count;
    static dwarf_unit unit; // large (its abbreviation index): kept out of the stack
    byte_cursor units(sections.info);
    while (!units.at_end() && count < capacity) {
        const std::uint64_t offset = units.offset();
        bool is64 = false;
        units.skip(units.read_initial_length(is64));
        if (units.failed()) break;
        // `units` already stands at the next unit, so an unreadable one costs only itself.
        if (!read_unit(sections, offset, unit)) continue;
        entry_attributes root;
        // The unit's extent is put back into an entry so that entry_holds can judge it, here by
        // code_holds instead of the rule for routines.
        root.low_pc = unit.low_pc;
        root.high_pc = unit.high_pc;
        root.ranges = unit.ranges;
        if (entry_holds(sections, unit, root, address, kind, code_holds))
            unit_offsets[count++] = offset;
    }
    return count;
}

std::string_view find_routine_name(const debug_sections& sections, const dwarf_unit& unit,
                                   std::uint64_t address, address_kind kind)
{
    byte_cursor entries =
        byte_cursor(sections.info).at(unit.first_entry).take(unit.end - unit.first_entry);
    // A flat pass over the entries: subprograms may sit inside namespaces,
    // classes and other subprograms, and the tree shape is not needed.
    while (!entries.at_end()) {
        const std::uint64_t code = entries.read_uleb128();
        if (entries.failed()) break;
        if (code == 0) continue; // the end of a list of children
        abbreviation abbrev;
        entry_attributes entry;
        // Without the abbreviation or a form's size the start of the next entry is unknown, so the
        // search ends here instead of going on.
        if (!unit.abbreviations.find(code, abbrev) || !read_entry(entries, unit, abbrev, entry))
            break;
        // The first subprogram in entry order that holds the address decides, even when its name
        // turns out empty. Declarations and abstract instances normally have no addresses and so
        // do not match.
        if (abbrev.tag == tag_subprogram && entry_holds(sections, unit, entry, address, kind))
            return entry_name(sections, unit, entry);
    }
    return {};
}
