/*
 * Finds the source line of a code address by running the unit's line program, which yields rows of
 * address, file and line in turn. read_line_header cuts the table into header and program and
 * refuses values the arithmetic cannot take; find_line then runs the opcodes over one line_state
 * and remembers the best row of the current sequence. That row becomes the answer only at the
 * sequence's end, when the extent of its code is known, and file_path turns its file number into a
 * path just then. No rows are kept between calls, so each call starts the program afresh.
 */
#include "backtrace/dwarf_line.h"

#include "backtrace/dwarf_constants.h"
#include "backtrace/dwarf_forms.h"
#include "backtrace/dwarf_units.h"

namespace {

// The entry format of the directory or file name table of DWARF 5.
struct entry_format {
    static constexpr int capacity = 16;
    std::uint64_t content[capacity];
    std::uint64_t form[capacity];
    int count = 0;
};

bool read_entry_format(byte_cursor& header, entry_format& format)
{
    const int count = header.read_u8();
    // The count is a byte from the file, up to 255, while the arrays hold 16 pairs; a larger one
    // is refused before anything is written.
    if (count > entry_format::capacity) return false;
    for (format.count = 0; format.count < count; ++format.count) {
        format.content[format.count] = header.read_uleb128();
        format.form[format.count] = header.read_uleb128();
    }
    return !header.failed();
}

// Reads one table entry of `format`; `path` gets the value of its path.
bool read_format_entry(byte_cursor& table, const form_context& context, const entry_format& format,
                       attribute_value& path)
{
    for (int i = 0; i < format.count; ++i) {
        attribute_value value;
        if (!read_attribute(table, context, format.form[i], 0, value)) return false;
        if (format.content[i] == content_path) path = value;
    }
    return true;
}

struct line_header {
    form_context form; // of the line table itself
    std::uint8_t minimum_instruction_length = 1;
    std::uint8_t maximum_operations = 1;
    std::int8_t line_base = 0;
    std::uint8_t line_range = 1;
    std::uint8_t opcode_base = 1;
    byte_cursor opcode_lengths; // operand counts of standard opcodes 1 to opcode_base - 1
    entry_format file_format;   // DWARF 5
    std::uint64_t file_count = 0;
    byte_cursor files; // the file name table
    byte_cursor program;
};

bool read_line_header(byte_span section, std::uint64_t offset, line_header& h)
{
    byte_cursor start = byte_cursor(section).at(offset);
    bool is64 = false;
    const std::uint64_t length = start.read_initial_length(is64);
    byte_cursor unit = start.take(length);
    h.form.is64 = is64;
    h.form.version = unit.read_u16();
    if (h.form.version < 2 || h.form.version > 5) return false;
    if (h.form.version >= 5) {
        h.form.address_size = unit.read_u8();
        unit.skip(1); // segment selector size
    }
    byte_cursor header = unit.take(unit.read_offset(is64));
    // The header's length, not the last field read, decides where the program starts, so header
    // fields unknown here are passed over.
    h.program = unit;
    h.minimum_instruction_length = header.read_u8();
    if (h.form.version >= 4) h.maximum_operations = header.read_u8();
    header.skip(1); // default_is_stmt
    h.line_base = static_cast<std::int8_t>(header.read_u8());
    h.line_range = header.read_u8();
    h.opcode_base = header.read_u8();
    // line_range and maximum_operations are divisors in find_line, and an opcode_base of 0 would
    // make the count of operand lengths below wrap round.
    if (header.failed() || h.line_range == 0 || h.opcode_base == 0 || h.maximum_operations == 0)
        return false;
    h.opcode_lengths = header.take(h.opcode_base - 1u);

    if (h.form.version < 5) {
        while (!header.read_cstring().empty()) {
        } // include_directories
        h.files = header;
        return !header.failed();
    }
    entry_format directory_format;
    if (!read_entry_format(header, directory_format)) return false;
    const std::uint64_t directory_count = header.read_uleb128();
    for (std::uint64_t i = 0; i < directory_count && !header.failed(); ++i) {
        const std::uint64_t before = header.offset();
        attribute_value path;
        if (!read_format_entry(header, h.form, directory_format, path)) return false;
        if (header.offset() == before) break; // entries of no bytes: nothing more to pass
    }
    if (!read_entry_format(header, h.file_format)) return false;
    h.file_count = header.read_uleb128();
    h.files = header;
    return !header.failed();
}

// The path recorded for file `index` of the line table.
std::string_view file_path(const debug_sections& sections, const dwarf_unit& unit,
                           const line_header& h, std::uint64_t index)
{
    byte_cursor table = h.files;
    if (h.form.version < 5) {
        // Numbered from 1; an empty name ends the table.
        for (std::uint64_t i = 1;; ++i) {
            const std::string_view name = table.read_cstring();
            if (name.empty()) return {};
            if (i == index) return name;
            table.read_uleb128(); // directory
            table.read_uleb128(); // modification time
            table.read_uleb128(); // size
        }
    }
    // Version 5 numbers its files from 0: index 1 is the second entry here, but the first in the
    // loop above.
    if (index >= h.file_count) return {};
    for (std::uint64_t i = 0;; ++i) {
        const std::uint64_t before = table.offset();
        attribute_value path;
        if (!read_format_entry(table, h.form, h.file_format, path)) return {};
        if (i == index) return attribute_string(sections, unit, path);
        if (table.offset() == before) return {};
    }
}

// The registers of the line state machine that the lookup uses.
struct line_state {
    std::uint64_t address = 0;
    std::uint64_t op_index = 0;
    std::uint64_t file = 1;
    std::uint64_t line = 1;
};

} // namespace

line_position find_line(const debug_sections& sections, const dwarf_unit& unit,
                        std::uint64_t address, address_kind kind)
{
    line_header h;
    if (unit.line_offset == no_offset || !read_line_header(sections.line, unit.line_offset, h))
        return {};

    line_state state;
    // The current sequence: its first row, and its best row so far.
    bool sequence_started = false;
    std::uint64_t sequence_start = 0;
    bool best_found = false;
    line_state best;

    auto add_row = [&] {
        if (!sequence_started) {
            sequence_started = true;
            sequence_start = state.address;
        }
        // Of rows at the same address the last one holds.
        if (row_may_hold(state.address, address, kind) &&
            (!best_found || state.address >= best.address)) {
            best_found = true;
            best = state;
        }
    };
    auto advance = [&](std::uint64_t operations) {
        // With one operation per instruction op_index stays 0. With three, op_index 2 and 2 more
        // operations give a total of 4: the address moves on by one instruction length and
        // op_index becomes 1.
        const std::uint64_t total = state.op_index + operations;
        state.address += h.minimum_instruction_length * (total / h.maximum_operations);
        state.op_index = total % h.maximum_operations;
    };

    byte_cursor& program = h.program;
    while (!program.at_end() && !program.failed()) {
        const std::uint8_t opcode = program.read_u8();
        // Tested before the switch, because opcode_base may be small: at 10, opcodes 10 and 11 are
        // special ones, not set_prologue_end and set_epilogue_begin.
        if (opcode >= h.opcode_base) {
            // One byte moves both address and line. With opcode_base 13, line_base -5 and
            // line_range 14, opcode 75 gives 62: 62 / 14 advances 4 operations, and 62 % 14 = 6
            // adds -5 + 6 = 1 line.
            const unsigned adjusted = opcode - h.opcode_base;
            advance(adjusted / h.line_range);
            state.line += static_cast<std::uint64_t>(h.line_base + int(adjusted % h.line_range));
            add_row();
            continue;
        }
        switch (opcode) {
        case extended_opcode: {
            // The operation is cut out by its own length, so unknown ones are passed over whole.
            byte_cursor operation = program.take(program.read_uleb128());
            switch (operation.read_u8()) {
            case lne_end_sequence:
                // Here state.address is the first address past the sequence. A best row alone
                // proves little, since an address far beyond this code also has rows below it.
                if (sequence_started && best_found &&
                    code_holds(address, kind, sequence_start, state.address)) {
                    const std::string_view path = file_path(sections, unit, h, best.file);
                    // Without a '/' rfind gives npos, and npos + 1 is 0: the whole path is kept.
                    return {true, best.line, path.substr(path.rfind('/') + 1)};
                }
                state = {};
                sequence_started = best_found = false;
                break;
            case lne_set_address:
                state.address = operation.read_unsigned(operation.left());
                state.op_index = 0;
                break;
            default: // define_file, set_discriminator and others: not needed
                break;
            }
            break;
        }
        case lns_copy:
            add_row();
            break;
        case lns_advance_pc:
            advance(program.read_uleb128());
            break;
        case lns_advance_line:
            state.line += static_cast<std::uint64_t>(program.read_sleb128());
            break;
        case lns_set_file:
            state.file = program.read_uleb128();
            break;
        case lns_set_column:
            program.read_uleb128();
            break;
        case lns_negate_stmt:
        case lns_set_basic_block:
        case lns_set_prologue_end:
        case lns_set_epilogue_begin:
            break;
        case lns_const_add_pc:
            // Advances as special opcode 255 would, but adds no row and leaves the line alone:
            // with opcode_base 13 and line_range 14, 242 / 14 = 17 operations.
            advance((255u - h.opcode_base) / h.line_range);
            break;
        case lns_fixed_advance_pc:
            // This operand is a plain byte count, not scaled by the minimum instruction length.
            state.address += program.read_u16();
            state.op_index = 0;
            break;
        default: { // a standard opcode unknown here: its operands are passed over
            const std::uint8_t operands =
                h.opcode_lengths.at(h.opcode_lengths.offset() + opcode - 1u).read_u8();
            for (unsigned i = 0; i < operands; ++i) program.read_uleb128();
            break;
        }
        }
    }
    return {};
}
