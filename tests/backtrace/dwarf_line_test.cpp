// The line program on a small hand-made line table.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "backtrace/debug_sections.h"
#include "backtrace/dwarf_line.h"
#include "backtrace/dwarf_units.h"
#include "backtrace/hand_made_dwarf.h"

namespace {

using namespace backtrace_test;

// A return address takes the row strictly below it, within the sequence from
// after its first row up to its end address; a fault's address takes the row
// at or below it, within the sequence from its first row to before its end.
TEST(LineProgram, RowBelowAReturnAddressAtOrBelowAFaultsWithinItsSequence)
{
    const std::vector<std::uint8_t> line_section = hand_made_line_table();
    debug_sections sections;
    sections.line = line_section;
    dwarf_unit unit;
    unit.line_offset = 0;
    constexpr address_kind back = address_kind::return_address;
    constexpr address_kind fault = address_kind::fault_address;
    struct lookup {
        std::uint64_t address;
        address_kind kind;
        std::uint64_t line; // 0: no row
        const char* file;
    };
    const lookup cases[] = {
        {0x0fff, back, 0, ""},           {0x1000, back, 0, ""}, // before and at the first row
        {0x1001, back, 10, "first.c"},   {0x1010, back, 10, "first.c"},  // a return at a new row
        {0x1011, back, 20, "second.c"},  {0x1020, back, 20, "second.c"}, // the end: last row
        {0x1021, back, 0, ""},           {0x2001, back, 31, "first.c"},  // last row at one address
        {0x2004, back, 31, "first.c"},   {0x2005, back, 33, "first.c"},
        {0x2008, back, 33, "first.c"},   {0x2009, back, 0, ""},
        {0x3006, back, 42, "first.c"},   {0x3009, back, 41, "first.c"},   // the largest address
        {0x0fff, fault, 0, ""},          {0x1000, fault, 10, "first.c"},  // the first row's start
        {0x100f, fault, 10, "first.c"},  {0x1010, fault, 20, "second.c"}, // a new row's start
        {0x101f, fault, 20, "second.c"}, {0x1020, fault, 0, ""},          // the end: past it
        {0x2000, fault, 31, "first.c"},  {0x2003, fault, 31, "first.c"},
        {0x2004, fault, 33, "first.c"},  {0x2007, fault, 33, "first.c"},
        {0x2008, fault, 0, ""},          {0x3008, fault, 41, "first.c"},
    };
    for (const lookup& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.address << (c.kind == fault ? " fault" : " return"));
        const line_position found = find_line(sections, unit, c.address, c.kind);
        EXPECT_EQ(found.found, c.line != 0);
        EXPECT_EQ(found.line, c.line);
        EXPECT_EQ(found.file, c.file);
    }
}

} // namespace
