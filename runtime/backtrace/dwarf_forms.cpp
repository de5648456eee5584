/*
 * Turns the bytes of one attribute into a classed value; the form decides both how many bytes are
 * read and which class results. read_attribute moves the caller's cursor past the value even when
 * no lookup uses it, because entries carry no length and the next attribute starts where this one
 * ends. Indexes and string offsets stay unresolved here, and offset_value lets through only the
 * classes that can serve as a section offset.
 */
#include "backtrace/dwarf_forms.h"

#include "backtrace/dwarf_constants.h"

bool read_attribute(byte_cursor& entry, const form_context& context, std::uint64_t form,
                    std::int64_t implicit_const, attribute_value& value)
{
    // Forms that are merely passed over leave this reset value, so the caller sees kind none for
    // them.
    value = {};
    // One level of DW_FORM_indirect: the form is in the entry itself.
    if (form == form_indirect) {
        form = entry.read_uleb128();
        // An implicit constant is stored in the abbreviation, not in the entry, so it cannot be
        // chosen from here; refusing a second indirect form keeps this to one step.
        if (form == form_indirect || form == form_implicit_const) return false;
    }
    auto set = [&](value_class kind, std::uint64_t v) {
        value.kind = kind;
        value.value = v;
    };
    const std::uint64_t section_offset_size = offset_size(context);
    switch (form) {
    case form_addr:
        set(value_class::address, entry.read_unsigned(context.address_size));
        break;
    case form_addrx:
    case form_gnu_addr_index:
        set(value_class::address_index, entry.read_uleb128());
        break;
    // The four form codes are consecutive, so the distance from the first gives the width:
    // form_addrx3 is 2 past form_addrx1 and reads 3 bytes.
    case form_addrx1:
    case form_addrx2:
    case form_addrx3:
    case form_addrx4:
        set(value_class::address_index, entry.read_unsigned(form - form_addrx1 + 1));
        break;
    case form_data1:
        set(value_class::constant, entry.read_u8());
        break;
    case form_data2:
        set(value_class::constant, entry.read_u16());
        break;
    case form_data4:
        set(value_class::constant, entry.read_u32());
        break;
    case form_data8:
        set(value_class::constant, entry.read_u64());
        break;
    // Negative numbers keep their two's complement bits: -1 becomes 0xffffffffffffffff, and adding
    // that later subtracts one by wrapping.
    case form_sdata:
        set(value_class::constant, static_cast<std::uint64_t>(entry.read_sleb128()));
        break;
    case form_udata:
        set(value_class::constant, entry.read_uleb128());
        break;
    case form_implicit_const:
        set(value_class::constant, static_cast<std::uint64_t>(implicit_const));
        break;
    case form_string:
        value.kind = value_class::text;
        value.text = entry.read_cstring();
        break;
    case form_strp:
        set(value_class::string_offset, entry.read_offset(context.is64));
        break;
    case form_line_strp:
        set(value_class::line_string_offset, entry.read_offset(context.is64));
        break;
    case form_strx:
    case form_gnu_str_index:
        set(value_class::string_index, entry.read_uleb128());
        break;
    case form_strx1:
    case form_strx2:
    case form_strx3:
    case form_strx4:
        set(value_class::string_index, entry.read_unsigned(form - form_strx1 + 1));
        break;
    // The codes are consecutive while the widths double: form_ref4 is 2 past form_ref1, so 1 << 2
    // gives 4 bytes. Adding the unit's offset makes the result count from the start of
    // .debug_info, as form_ref_addr does.
    case form_ref1:
    case form_ref2:
    case form_ref4:
    case form_ref8:
        set(value_class::entry_reference,
            context.unit_offset + entry.read_unsigned(std::uint64_t{1} << (form - form_ref1)));
        break;
    case form_ref_udata:
        set(value_class::entry_reference, context.unit_offset + entry.read_uleb128());
        break;
    case form_ref_addr: // an address-sized offset in DWARF 2
        set(value_class::entry_reference,
            entry.read_unsigned(context.version <= 2 ? context.address_size : section_offset_size));
        break;
    case form_sec_offset:
        set(value_class::section_offset, entry.read_offset(context.is64));
        break;
    case form_rnglistx:
        set(value_class::range_list_index, entry.read_uleb128());
        break;
    // Values this reader passes over.
    case form_block1:
        // The length is read before the skip starts, so it counts from the byte after the length.
        entry.skip(entry.read_u8());
        break;
    case form_block2:
        entry.skip(entry.read_u16());
        break;
    case form_block4:
        entry.skip(entry.read_u32());
        break;
    case form_block:
    case form_exprloc:
        entry.skip(entry.read_uleb128());
        break;
    case form_flag:
        entry.skip(1);
        break;
    case form_flag_present:
        // The presence of the attribute is its whole value; the entry holds no bytes for it.
        break;
    case form_data16:
        entry.skip(16);
        break;
    case form_loclistx:
        entry.read_uleb128();
        break;
    case form_ref_sup4:
        entry.skip(4);
        break;
    case form_ref_sig8:
    case form_ref_sup8:
        entry.skip(8);
        break;
    case form_strp_sup:
    case form_gnu_ref_alt:
    case form_gnu_strp_alt:
        entry.skip(section_offset_size);
        break;
    default:
        return false;
    }
    // The reads above are not checked one by one; a value cut short shows up here.
    return !entry.failed();
}

// Constants count as well, because DWARF 2 and 3 have no section offset form and store such
// offsets as form_data4 or form_data8.
std::uint64_t offset_value(const attribute_value& value)
{
    const bool usable =
        value.kind == value_class::constant || value.kind == value_class::section_offset;
    return usable ? value.value : no_offset;
}
