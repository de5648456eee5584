#include "backtrace/source_position.h"

#include "backtrace/dwarf_line.h"
#include "backtrace/dwarf_units.h"
#include "backtrace/image_debug_info.h"
#include "backtrace/image_sections.h"

namespace {

// Large (its abbreviation index): kept out of the stack.
dwarf_unit working_unit;

// A few units at most claim one address: several when their ranges touch.
constexpr int most_units = 4;

// The first readable unit with a range holding the address inside a
// routine's code (after its start); no_offset when there is none.
std::uint64_t find_unit(const debug_sections& sections, std::uint64_t address)
{
    std::uint64_t unit_offsets[most_units];
    const int count = find_units_holding(sections, address, address_kind::return_address,
                                         unit_offsets, most_units);
    for (int i = 0; i < count; ++i)
        if (read_unit(sections, unit_offsets[i], working_unit)) return unit_offsets[i];
    return no_offset;
}

// The position of `address` in the unit at `own_unit` alone: nothing when
// that unit has no range holding the address.
source_position find_in_unit(const debug_sections& sections, std::uint64_t own_unit,
                             std::uint64_t address, address_kind kind)
{
    if (own_unit == no_offset) return {};
    std::uint64_t unit_offsets[most_units];
    const int count = find_units_holding(sections, address, kind, unit_offsets, most_units);
    bool claimed = false;
    for (int i = 0; i < count; ++i)
        if (unit_offsets[i] == own_unit) claimed = true;
    if (!claimed || !read_unit(sections, own_unit, working_unit)) return {};
    source_position found;
    found.routine = find_routine_name(sections, working_unit, address, kind);
    const line_position line = find_line(sections, working_unit, address, kind);
    if (!line.file.empty()) {
        found.file = line.file;
        found.line = line.line;
    }
    return found;
}

// The program's main routine, and the offset in .debug_info of its unit,
// found at the first lookup.
std::uintptr_t program_main = 0;
bool program_unit_found = false;
std::uint64_t program_unit = no_offset;

} // namespace

source_position find_source_position(std::uintptr_t address, address_kind kind)
{
    image_debug_info image;
    if (!find_image_debug_info(address, image)) return {};
    // The address lies in the program's image, which holds its main routine.
    if (!program_unit_found) {
        program_unit_found = true;
        program_unit = find_unit(*image.sections, program_main - image.load_bias);
    }
    return find_in_unit(*image.sections, program_unit, address - image.load_bias, kind);
}

source_position find_source_position_in_file(byte_span file, std::uint64_t file_address,
                                             std::uint64_t main_address, address_kind kind)
{
    debug_sections sections;
    std::uint64_t file_base = 0;
    if (!read_image_debug_sections(file, sections, file_base) || !sections.complete()) return {};
    return find_in_unit(sections, find_unit(sections, main_address), file_address, kind);
}

void note_program_main(std::uintptr_t main_address)
{
    note_program_image(main_address);
    program_main = main_address;
    program_unit_found = false;
    program_unit = no_offset;
}
