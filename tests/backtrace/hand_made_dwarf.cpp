#include "backtrace/hand_made_dwarf.h"

namespace backtrace_test {

std::vector<std::uint8_t> hand_made_line_table()
{
    byte_writer header;
    header.u8(1).u8(1).u8(1).u8(-5).u8(14).u8(13); // minimum length .. opcode base
    for (int operands : {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1}) header.u8(operands);
    header.u8(0); // no include directories
    header.text("dir/first.c").uleb(0).uleb(0).uleb(0);
    header.text("second.c").uleb(0).uleb(0).uleb(0);
    header.u8(0);

    byte_writer program;
    auto set_address = [&](std::uint64_t a) { program.u8(0).uleb(9).u8(2).u64(a); };
    auto end_sequence = [&] { program.u8(0).uleb(1).u8(1); };
    set_address(0x1000);
    program.u8(3).sleb(9).u8(1);             // line 10, copy
    program.u8(2).uleb(0x10).u8(3).sleb(10); // 0x1010, line 20
    program.u8(4).uleb(2).u8(1);             // file 2, copy
    program.u8(2).uleb(0x10);                // 0x1020
    end_sequence();
    set_address(0x2000);
    program.u8(3).sleb(29).u8(1).u8(3).sleb(1).u8(1); // line 30, line 31 at the same address
    program.u8(13 + (2 + 5) + 14 * 4);                // special: address + 4, line + 2
    program.u8(2).uleb(4);
    end_sequence();
    set_address(0x3000);
    program.u8(3).sleb(39).u8(1);              // line 40, copy
    program.u8(2).uleb(8).u8(3).sleb(1).u8(1); // 0x3008, line 41
    set_address(0x3004);
    program.u8(3).sleb(1).u8(1).u8(2).uleb(0xc); // line 42, copy; 0x3010
    end_sequence();

    byte_writer body;
    body.u16(4).u32(header.bytes.size()).append(header).append(program);
    return byte_writer().unit(body).bytes;
}

hand_made_unit make_unit()
{
    hand_made_unit u;
    u.str.text("PREMIER");
    u.line_str.text("DEUXIEME");
    u.str_offsets.unit(byte_writer().u16(5).u16(0).u32(0));    // base 8: string 0 at offset 0
    u.addr.unit(byte_writer().u16(5).u8(8).u8(0).u64(0x1000)); // base 8: address 0
    // Base 12; list 0 at base + 4: [0x2000, 0x2010) and [0x3000, 0x3010).
    byte_writer lists;
    lists.u16(5).u8(8).u8(0).u32(1);    // version, address size, no segments, one offset
    lists.u32(4);                       // list 0
    lists.u8(7).u64(0x2000).uleb(0x10); // start_length
    lists.u8(5).u64(0x3000);            // base_address
    lists.u8(4).uleb(0).uleb(0x10);     // offset_pair
    lists.u8(0);                        // end_of_list
    u.rnglists.unit(lists);

    u.abbrev.uleb(1).uleb(0x11).u8(1); // compile unit
    u.abbrev.uleb(0x72).uleb(0x17).uleb(0x73).uleb(0x17).uleb(0x74).uleb(0x17).uleb(0).uleb(0);
    u.abbrev.uleb(2000).uleb(0x2e).u8(0);    // subprogram: indexed name and address, a high code
    u.abbrev.uleb(0x3a).uleb(0x21).sleb(-3); // decl_file, implicit_const
    u.abbrev.uleb(0x1c).uleb(0x1e);          // const_value, data16
    u.abbrev.uleb(0x49).uleb(0x16);          // type, indirect
    u.abbrev.uleb(0x69).uleb(0x20);          // signature, ref_sig8
    u.abbrev.uleb(0x03).uleb(0x25).uleb(0x11).uleb(0x29).uleb(0x12).uleb(0x06).uleb(0).uleb(0);
    u.abbrev.uleb(3).uleb(0x2e).u8(0); // declaration, named by a line string
    u.abbrev.uleb(0x03).uleb(0x1f).uleb(0x3c).uleb(0x19).uleb(0).uleb(0);
    u.abbrev.uleb(4).uleb(0x2e).u8(0); // definition: ranges and the declaration it completes
    u.abbrev.uleb(0x55).uleb(0x23).uleb(0x47).uleb(0x13).uleb(0).uleb(0);
    u.abbrev.uleb(5).uleb(0x2e).u8(0); // an unknown form
    u.abbrev.uleb(0x03).uleb(0x7f).uleb(0).uleb(0);
    u.abbrev.uleb(0);

    byte_writer entries;
    entries.uleb(1).u32(8).u32(8).u32(12);
    entries.uleb(2000);
    for (int i = 0; i < 16; ++i) entries.u8(0xee); // data16
    entries.uleb(0x0b).u8(0x42);                   // indirect: data1
    entries.u64(0x0123456789abcdef);               // ref_sig8
    entries.u8(0).u8(0).u32(0x100);                // name 0, address 0, size
    const std::uint64_t declaration = 12 + entries.bytes.size();
    entries.uleb(3).u32(0);
    entries.uleb(4).uleb(0).u32(declaration);
    entries.uleb(5).u8(0x99);
    entries.uleb(2000);
    for (int i = 0; i < 16; ++i) entries.u8(0);
    entries.uleb(0x0b).u8(0).u64(0).u8(0).u8(0).u32(0x5000); // unreachable past the unknown form
    entries.uleb(0);
    byte_writer body;
    body.u16(5).u8(1).u8(8).u32(0).append(entries); // version, compile unit, address size, abbrevs
    u.info.unit(body);
    return u;
}

} // namespace backtrace_test
