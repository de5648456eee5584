// Range lists of DWARF 5 and of DWARF 2 to 4 on small hand-made sections.
#include <gtest/gtest.h>

#include <cstdint>

#include "backtrace/debug_sections.h"
#include "backtrace/dwarf_forms.h"
#include "backtrace/dwarf_range_lists.h"
#include "backtrace/dwarf_units.h"
#include "backtrace/hand_made_dwarf.h"

namespace {

using namespace backtrace_test;

// Range lists of both versions, each entry kind: a DWARF 5 list reached by its
// index and by its offset, and a DWARF 2 to 4 list with a base-address entry
// in 8-byte and 4-byte addresses.
TEST(RangeLists, EveryEntryKindHoldsItsRange)
{
    struct lookup {
        std::uint64_t address;
        bool held;
    };
    byte_writer addr, rnglists;
    addr.unit(byte_writer().u16(5).u8(8).u8(0).u64(0x4000).u64(0x4010).u64(0x5000).u64(0x6000));
    byte_writer lists;
    lists.u16(5).u8(8).u8(0).u32(1).u32(4);              // one offset: list 0 at base 12 + 4
    lists.u8(4).uleb(0).uleb(4);                         // offset_pair from the unit's base: 0x3000
    lists.u8(2).uleb(0).uleb(1);                         // startx_endx
    lists.u8(3).uleb(2).uleb(0x10);                      // startx_length
    lists.u8(1).uleb(3).u8(4).uleb(0).uleb(8);           // base_addressx 0x6000, offset_pair
    lists.u8(6).u64(0x7000).u64(0x7010);                 // start_end
    lists.u8(5).u64(0x8000).u8(4).uleb(0x10).uleb(0x20); // base_address, offset_pair
    lists.u8(7).u64(0x9000).uleb(4);                     // start_length
    lists.u8(0).u8(6).u64(0xa000).u64(0xa010);           // end_of_list, then unread
    rnglists.unit(lists);
    debug_sections sections;
    sections.addr = addr.bytes;
    sections.rnglists = rnglists.bytes;
    dwarf_unit unit;
    unit.form.version = 5;
    unit.form.address_size = 8;
    unit.base_address = 0x3000;
    unit.addr_base = 8;
    unit.rnglists_base = 12;
    constexpr address_kind back = address_kind::return_address;
    constexpr address_kind fault = address_kind::fault_address;
    const lookup dwarf5[] = {
        {0x3000, false}, {0x3001, true},  {0x3004, false}, {0x4001, true},  {0x4010, false},
        {0x500f, true},  {0x5010, false}, {0x6007, true},  {0x6008, false}, {0x7001, true},
        {0x8010, false}, {0x801f, true},  {0x9003, true},  {0x9004, false}, {0xa001, false},
    };
    // A fault's address holds at a range's first byte, not at its end.
    const lookup dwarf5_faults[] = {
        {0x2fff, false}, {0x3000, true}, {0x3003, true},  {0x3004, false}, {0x6000, true},
        {0x7000, true},  {0x8010, true}, {0x8020, false}, {0x9000, true},  {0xa000, false},
    };
    for (const attribute_value ranges : {attribute_value{value_class::range_list_index, 0, {}},
                                         attribute_value{value_class::section_offset, 16, {}}}) {
        for (const lookup& c : dwarf5) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(ranges.kind) << " " << c.address);
            EXPECT_EQ(range_list_holds(sections, unit, ranges, c.address, back), c.held);
        }
        for (const lookup& c : dwarf5_faults) {
            SCOPED_TRACE(testing::Message()
                         << static_cast<int>(ranges.kind) << " fault " << c.address);
            EXPECT_EQ(range_list_holds(sections, unit, ranges, c.address, fault), c.held);
        }
    }
    // Without the .debug_addr base an indexed entry ends the list.
    unit.addr_base = no_offset;
    EXPECT_TRUE(
        range_list_holds(sections, unit, {value_class::section_offset, 16, {}}, 0x3001, back));
    EXPECT_FALSE(
        range_list_holds(sections, unit, {value_class::section_offset, 16, {}}, 0x7001, back));

    const lookup dwarf4[] = {
        {0x1010, false}, {0x1011, true},  {0x1020, false}, {0x0011, false},
        {0x5001, true},  {0x5008, false}, {0x5101, false}, // past the end entry
    };
    const lookup dwarf4_faults[] = {
        {0x100f, false}, {0x1010, true}, {0x101f, true}, {0x1020, false}, {0x5000, true},
    };
    for (const int size : {8, 4}) {
        const std::uint64_t base_entry = size == 8 ? ~std::uint64_t{0} : 0xffffffff;
        byte_writer ranges;
        ranges.fixed(0x10, size).fixed(0x20, size);         // from the unit's base: 0x1000
        ranges.fixed(base_entry, size).fixed(0x5000, size); // a new base
        ranges.fixed(0, size).fixed(8, size);               // from it
        ranges.fixed(0, size).fixed(0, size);               // the end
        ranges.fixed(0x100, size).fixed(0x200, size);       // unread
        debug_sections old_sections;
        old_sections.ranges = ranges.bytes;
        dwarf_unit old_unit;
        old_unit.form.version = 4;
        old_unit.form.address_size = static_cast<std::uint8_t>(size);
        old_unit.base_address = 0x1000;
        for (const lookup& c : dwarf4) {
            SCOPED_TRACE(testing::Message() << size << " " << c.address);
            EXPECT_EQ(range_list_holds(old_sections, old_unit, {value_class::constant, 0, {}},
                                       c.address, back),
                      c.held);
        }
        for (const lookup& c : dwarf4_faults) {
            SCOPED_TRACE(testing::Message() << size << " fault " << c.address);
            EXPECT_EQ(range_list_holds(old_sections, old_unit, {value_class::constant, 0, {}},
                                       c.address, fault),
                      c.held);
        }
    }
}

} // namespace
