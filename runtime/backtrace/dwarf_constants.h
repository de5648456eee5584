// The numbers of DWARF 2 to 5 (and the GNU extensions GCC emits) that the
// readers use: tags, attributes, forms, unit types, range-list entry kinds,
// line-table contents and opcodes. One table for the dwarf_*.cpp readers.
#pragma once

#include <cstdint>

// Tags and attributes.
inline constexpr std::uint64_t tag_subprogram = 0x2e;

inline constexpr std::uint64_t at_name = 0x03;
inline constexpr std::uint64_t at_stmt_list = 0x10;
inline constexpr std::uint64_t at_low_pc = 0x11;
inline constexpr std::uint64_t at_high_pc = 0x12;
inline constexpr std::uint64_t at_abstract_origin = 0x31;
inline constexpr std::uint64_t at_specification = 0x47;
inline constexpr std::uint64_t at_ranges = 0x55;
inline constexpr std::uint64_t at_str_offsets_base = 0x72;
inline constexpr std::uint64_t at_addr_base = 0x73;
inline constexpr std::uint64_t at_rnglists_base = 0x74;
inline constexpr std::uint64_t at_gnu_addr_base = 0x2133;

// Attribute forms.
enum : std::uint64_t {
    form_addr = 0x01,
    form_block2 = 0x03,
    form_block4 = 0x04,
    form_data2 = 0x05,
    form_data4 = 0x06,
    form_data8 = 0x07,
    form_string = 0x08,
    form_block = 0x09,
    form_block1 = 0x0a,
    form_data1 = 0x0b,
    form_flag = 0x0c,
    form_sdata = 0x0d,
    form_strp = 0x0e,
    form_udata = 0x0f,
    form_ref_addr = 0x10,
    form_ref1 = 0x11,
    form_ref2 = 0x12,
    form_ref4 = 0x13,
    form_ref8 = 0x14,
    form_ref_udata = 0x15,
    form_indirect = 0x16,
    form_sec_offset = 0x17,
    form_exprloc = 0x18,
    form_flag_present = 0x19,
    form_strx = 0x1a,
    form_addrx = 0x1b,
    form_ref_sup4 = 0x1c,
    form_strp_sup = 0x1d,
    form_data16 = 0x1e,
    form_line_strp = 0x1f,
    form_ref_sig8 = 0x20,
    form_implicit_const = 0x21,
    form_loclistx = 0x22,
    form_rnglistx = 0x23,
    form_ref_sup8 = 0x24,
    form_strx1 = 0x25,
    form_strx2 = 0x26,
    form_strx3 = 0x27,
    form_strx4 = 0x28,
    form_addrx1 = 0x29,
    form_addrx2 = 0x2a,
    form_addrx3 = 0x2b,
    form_addrx4 = 0x2c,
    form_gnu_addr_index = 0x1f01,
    form_gnu_str_index = 0x1f02,
    form_gnu_ref_alt = 0x1f20,
    form_gnu_strp_alt = 0x1f21,
};

// Unit types of DWARF 5.
inline constexpr std::uint8_t unit_type_compile = 1, unit_type_type = 2, unit_type_partial = 3,
                              unit_type_skeleton = 4, unit_type_split_compile = 5,
                              unit_type_split_type = 6;

// The entry kinds of a DWARF 5 range list (.debug_rnglists).
enum : std::uint8_t {
    rle_end_of_list = 0,
    rle_base_addressx = 1,
    rle_startx_endx = 2,
    rle_startx_length = 3,
    rle_offset_pair = 4,
    rle_base_address = 5,
    rle_start_end = 6,
    rle_start_length = 7,
};

// The line table: the path content of DWARF 5's entry formats, the
// standard and the extended opcodes.
inline constexpr std::uint64_t content_path = 1; // DW_LNCT_path

enum : std::uint8_t {
    extended_opcode = 0,
    lns_copy = 1,
    lns_advance_pc = 2,
    lns_advance_line = 3,
    lns_set_file = 4,
    lns_set_column = 5,
    lns_negate_stmt = 6,
    lns_set_basic_block = 7,
    lns_const_add_pc = 8,
    lns_fixed_advance_pc = 9,
    lns_set_prologue_end = 10,
    lns_set_epilogue_begin = 11,
};

enum : std::uint8_t { lne_end_sequence = 1, lne_set_address = 2 };
