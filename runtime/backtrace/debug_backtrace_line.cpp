#include "backtrace/debug_backtrace_line.h"

#include "backtrace/dwarf_line.h"
#include "backtrace/dwarf_units.h"
#include "backtrace/image_debug_info.h"
#include "backtrace/image_sections.h"
#include "backtrace/source_position.h"
#include "core/backtrace_line.h"

namespace {

source_position find_in_sections(const debug_sections& sections, std::uint64_t address)
{
    // A few units at most: several may claim the address when ranges touch.
    constexpr int most_units = 4;
    std::uint64_t unit_offsets[most_units];
    const int count = find_units_for_address(sections.aranges, address, unit_offsets, most_units);
    static dwarf_unit unit; // large (its abbreviation index): kept out of the stack
    source_position found;
    for (int i = 0; i < count; ++i) {
        if (!read_unit(sections, unit_offsets[i], unit)) continue;
        found.routine = find_routine_name(sections, unit, address);
        const line_position line = find_line(sections, unit, address);
        if (!line.file.empty()) {
            found.file = line.file;
            found.line = line.line;
        }
        if (!found.routine.empty() || !found.file.empty()) break;
    }
    return found;
}

// Keeps the plain line maker installed while a line is made, so that a
// failure inside the lookup can only produce plain lines.
struct plain_lines_meanwhile {
    backtrace_line_maker saved = format_backtrace_line;
    plain_lines_meanwhile() { format_backtrace_line = plain_backtrace_line; }
    ~plain_lines_meanwhile() { format_backtrace_line = saved; }
    plain_lines_meanwhile(const plain_lines_meanwhile&) = delete;
    plain_lines_meanwhile& operator=(const plain_lines_meanwhile&) = delete;
};

} // namespace

source_position find_source_position(std::uintptr_t address)
{
    image_debug_info image;
    if (!find_image_debug_info(address, image)) return {};
    return find_in_sections(*image.sections, address - image.load_bias);
}

source_position find_source_position_in_file(byte_span file, std::uint64_t file_address)
{
    debug_sections sections;
    std::uint64_t file_base = 0;
    if (!read_image_debug_sections(file, sections, file_base) || !sections.complete()) return {};
    return find_in_sections(sections, file_address);
}

short_text debug_backtrace_line(std::uintptr_t address)
{
    const plain_lines_meanwhile plain;
    short_text line = plain_backtrace_line(address);
    const source_position found = find_source_position(address);
    if (!found.routine.empty()) {
        line.append("  ");
        line.append(found.routine);
    }
    if (!found.file.empty()) {
        if (!found.routine.empty()) line.append(", ");
        if (found.line != 0) {
            line.append(" line ");
            line.append_decimal(found.line);
        }
        line.append(" of ");
        line.append(found.file);
    }
    return line;
}

void initialise_debug_backtrace()
{
    // The run-time layer is linked into the program: the image of this
    // routine is the program's. Its files are mapped now, while storage is
    // plentiful, and stay mapped for the reports.
    keep_image_debug_info(reinterpret_cast<std::uintptr_t>(&initialise_debug_backtrace));
    format_backtrace_line = debug_backtrace_line;
}
