/*
 * Decides whether an address lies in one of the ranges of a list, reading the list entry by entry
 * and stopping at the first range that the caller's rule accepts. Both formats keep a running base
 * address, which starts as the unit's own and which entries of the list may replace. Versions
 * differ in section and encoding, so range_list_holds picks the reader by the unit's version.
 */
#include "backtrace/dwarf_range_lists.h"

#include "backtrace/dwarf_constants.h"

namespace {

// A DWARF 5 range list (.debug_rnglists) holding the address.
bool rnglists_hold(const debug_sections& sections, const dwarf_unit& unit,
                   const attribute_value& ranges, std::uint64_t address, address_kind kind,
                   range_rule holds)
{
    std::uint64_t offset = offset_value(ranges);
    if (ranges.kind == value_class::range_list_index) {
        if (unit.rnglists_base == no_offset) return false;
        const std::uint64_t size = offset_size(unit.form);
        byte_cursor entry = byte_cursor(sections.rnglists).at(unit.rnglists_base);
        entry.skip_items(ranges.value, size);
        // The table's entries count from rnglists_base, not from the section's start. With base
        // 12, index 2 and 4-byte offsets, the entry is at 20; if it holds 40, the list starts at
        // 52.
        offset = unit.rnglists_base + entry.read_offset(unit.form.is64);
        if (entry.failed()) return false;
    }
    if (offset == no_offset) return false;
    byte_cursor list = byte_cursor(sections.rnglists).at(offset);
    std::uint64_t base = unit.base_address;
    auto indexed_address = [&](std::uint64_t index, std::uint64_t& result) {
        return attribute_address(sections, unit, {value_class::address_index, index, {}}, result);
    };
    const std::uint8_t size = unit.form.address_size;
    while (!list.failed()) {
        std::uint64_t begin = 0, end = 0;
        switch (list.read_u8()) {
        case rle_end_of_list:
            return false;
        case rle_base_addressx:
            // This sets the base for later offset pairs and gives no range of its own, so the test
            // after the switch is skipped.
            if (!indexed_address(list.read_uleb128(), base)) return false;
            continue;
        case rle_startx_endx:
            if (!indexed_address(list.read_uleb128(), begin) ||
                !indexed_address(list.read_uleb128(), end))
                return false;
            break;
        case rle_startx_length:
            if (!indexed_address(list.read_uleb128(), begin)) return false;
            end = begin + list.read_uleb128();
            break;
        case rle_offset_pair:
            begin = base + list.read_uleb128();
            end = base + list.read_uleb128();
            break;
        case rle_base_address:
            base = list.read_unsigned(size);
            continue;
        case rle_start_end:
            begin = list.read_unsigned(size);
            end = list.read_unsigned(size);
            break;
        case rle_start_length:
            begin = list.read_unsigned(size);
            end = begin + list.read_uleb128();
            break;
        default:
            return false;
        }
        // An entry cut short may have given numbers that are not in the file, so it must not count
        // as a match.
        if (!list.failed() && holds(address, kind, begin, end)) return true;
    }
    return false;
}

// A range list of DWARF 2 to 4 (.debug_ranges) holding the address.
bool ranges_hold(const debug_sections& sections, const dwarf_unit& unit,
                 const attribute_value& ranges, std::uint64_t address, address_kind kind,
                 range_rule holds)
{
    const std::uint64_t offset = offset_value(ranges);
    if (offset == no_offset) return false;
    byte_cursor list = byte_cursor(sections.ranges).at(offset);
    const std::uint8_t size = unit.form.address_size;
    // The largest address of the unit's size marks an entry that sets a new base: 0xffffffff for 4
    // bytes. Size 8 is set apart because a shift by 64 bits is undefined.
    const std::uint64_t largest =
        size == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << 8 * size) - 1;
    std::uint64_t base = unit.base_address;
    while (!list.failed()) {
        const std::uint64_t begin = list.read_unsigned(size);
        const std::uint64_t end = list.read_unsigned(size);
        // The end mark is tested on the raw pair, before the base is added.
        if (list.failed() || (begin == 0 && end == 0)) return false;
        if (begin == largest) {
            base = end;
        } else if (holds(address, kind, base + begin, base + end)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool range_list_holds(const debug_sections& sections, const dwarf_unit& unit,
                      const attribute_value& ranges, std::uint64_t address, address_kind kind,
                      range_rule holds)
{
    return unit.form.version >= 5 ? rnglists_hold(sections, unit, ranges, address, kind, holds)
                                  : ranges_hold(sections, unit, ranges, address, kind, holds);
}
