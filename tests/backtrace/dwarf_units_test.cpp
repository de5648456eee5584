// A unit's entries in every attribute form, and the units that
// .debug_aranges gives for an address, on small hand-made sections.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "backtrace/debug_sections.h"
#include "backtrace/dwarf_units.h"
#include "backtrace/hand_made_dwarf.h"

namespace {

using namespace backtrace_test;

// A return address lies strictly inside a routine's range; a fault's
// address from the range's first byte on, before its end.
TEST(UnitEntries, SubprogramHoldingTheAddressInEveryForm)
{
    const hand_made_unit made = make_unit();
    const debug_sections sections = made.sections();
    dwarf_unit unit;
    ASSERT_TRUE(read_unit(sections, 0, unit));
    constexpr address_kind back = address_kind::return_address;
    constexpr address_kind fault = address_kind::fault_address;
    struct lookup {
        std::uint64_t address;
        address_kind kind;
        const char* routine;
    };
    const lookup cases[] = {
        {0x1001, back, "PREMIER"},
        {0x10ff, back, "PREMIER"}, // strictly inside
        {0x1000, back, ""},
        {0x1100, back, ""},
        {0x2008, back, "DEUXIEME"},
        {0x3001, back, "DEUXIEME"}, // in a range list
        {0x2000, back, ""},
        {0x2010, back, ""},
        {0x3010, back, ""},
        {0x2fff, back, ""},
        {0x1050 + 0x4000, back, ""}, // only past the entry of unknown
                                     // form
        {0x1000, fault, "PREMIER"},
        {0x10ff, fault, "PREMIER"}, // from the first byte
        {0x0fff, fault, ""},
        {0x1100, fault, ""},
        {0x2000, fault, "DEUXIEME"},
        {0x3000, fault, "DEUXIEME"},
        {0x2010, fault, ""},
        {0x3010, fault, ""},
    };
    for (const lookup& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.address << (c.kind == fault ? " fault" : " return"));
        EXPECT_EQ(find_routine_name(sections, unit, c.address, c.kind), c.routine);
    }
}

// A table of lookups: an address, its kind, and the units that hold it.
struct unit_lookup {
    std::uint64_t address;
    address_kind kind;
    std::vector<std::uint64_t> units;
};

// Runs each lookup through `find(address, kind, units, capacity)`.
template <class Find> void expect_units(const std::vector<unit_lookup>& cases, Find find)
{
    for (const unit_lookup& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.address
                     << (c.kind == address_kind::fault_address ? " fault" : " return"));
        std::uint64_t units[4] = {};
        const int count = find(c.address, c.kind, units, 4);
        EXPECT_EQ(std::vector<std::uint64_t>(units, units + count), c.units);
    }
}

// .debug_aranges: a return address after a range's start up to its end, a
// fault's from its start to before its end; every unit holding the address
// is given, in the section's order, up to the capacity.
TEST(UnitRanges, ArangesGiveTheUnitsHoldingTheAddress)
{
    // Two sets of 8-byte addresses: unit 0x10 with [0x1000, 0x1010) and
    // [0x2000, 0x2010); unit 0x20 with [0x1008, 0x1018).
    auto set = [](std::uint32_t unit, std::initializer_list<std::uint64_t> ranges) {
        byte_writer body;
        body.u16(2).u32(unit).u8(8).u8(0).u32(0); // header, padded to 16 bytes
        for (const std::uint64_t start : ranges) body.u64(start).u64(0x10);
        body.u64(0).u64(0);
        return byte_writer().unit(body);
    };
    const std::vector<std::uint8_t> aranges =
        set(0x10, {0x1000, 0x2000}).append(set(0x20, {0x1008})).bytes;
    constexpr address_kind back = address_kind::return_address;
    constexpr address_kind fault = address_kind::fault_address;
    expect_units(
        {
            {0x1000, back, {}},
            {0x1001, back, {0x10}},
            {0x1008, back, {0x10}},
            {0x1009, back, {0x10, 0x20}},
            {0x1010, back, {0x10, 0x20}},
            {0x1011, back, {0x20}},
            {0x2010, back, {0x10}},
            {0x2011, back, {}},
            {0x0fff, fault, {}},
            {0x1000, fault, {0x10}},
            {0x1008, fault, {0x10, 0x20}},
            {0x100f, fault, {0x10, 0x20}},
            {0x1010, fault, {0x20}},
            {0x1018, fault, {}},
            {0x2000, fault, {0x10}},
            {0x2010, fault, {}},
        },
        [&](std::uint64_t address, address_kind kind, std::uint64_t* units, int capacity) {
            return find_units_for_address(aranges, address, kind, units, capacity);
        });
    std::uint64_t one[1] = {};
    EXPECT_EQ(find_units_for_address(aranges, 0x1009, back, one, 1), 1);
    EXPECT_EQ(one[0], 0x10u);
}

// Without .debug_aranges the units' own ranges find them: two units whose
// root entries hold [0x1000, 0x1100) (low_pc, and high_pc as a size), read
// one after the other; where .debug_aranges gives a unit, it decides alone.
TEST(UnitRanges, UnitsOwnRangesWhereArangesGiveNone)
{
    byte_writer abbrev;
    abbrev.uleb(1).uleb(0x11).u8(0);                    // compile unit, no children
    abbrev.uleb(0x11).uleb(0x01).uleb(0x12).uleb(0x06); // low_pc addr, high_pc data4
    abbrev.uleb(0).uleb(0).uleb(0);
    byte_writer body;
    body.u16(4).u32(0).u8(8);            // version 4, abbreviations at 0, address size
    body.uleb(1).u64(0x1000).u32(0x100); // the root entry
    byte_writer info;
    info.unit(body).unit(body);
    const std::uint64_t second = 4 + body.bytes.size();
    debug_sections sections;
    sections.info = info.bytes;
    sections.abbrev = abbrev.bytes;
    constexpr address_kind back = address_kind::return_address;
    constexpr address_kind fault = address_kind::fault_address;
    expect_units(
        {
            {0x1080, back, {0, second}},
            {0x1000, back, {}},
            {0x1000, fault, {0, second}},
            {0x1100, back, {0, second}},
            {0x1100, fault, {}},
            {0x2000, back, {}},
        },
        [&](std::uint64_t address, address_kind kind, std::uint64_t* units, int capacity) {
            return find_units_holding(sections, address, kind, units, capacity);
        });
    std::uint64_t one[1] = {};
    EXPECT_EQ(find_units_holding(sections, 0x1080, back, one, 1), 1);
    EXPECT_EQ(one[0], 0u);

    // .debug_aranges giving the second unit alone.
    byte_writer set;
    set.u16(2).u32(static_cast<std::uint32_t>(second)).u8(8).u8(0).u32(0);
    set.u64(0x1000).u64(0x100).u64(0).u64(0);
    const std::vector<std::uint8_t> aranges = byte_writer().unit(set).bytes;
    sections.aranges = aranges;
    std::uint64_t units[4] = {};
    EXPECT_EQ(find_units_holding(sections, 0x1080, back, units, 4), 1);
    EXPECT_EQ(units[0], second);
}

} // namespace
