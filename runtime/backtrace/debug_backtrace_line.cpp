#include "backtrace/debug_backtrace_line.h"

#include "backtrace/backtrace_line.h"
#include "backtrace/source_position.h"

namespace {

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

short_text debug_backtrace_line(std::uintptr_t address, address_kind kind)
{
    const plain_lines_meanwhile plain;
    short_text line = plain_backtrace_line(address);
    const source_position found = find_source_position(address, kind);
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

void initialise_debug_backtrace(std::uintptr_t main_address)
{
    // Nothing is read now: a normal run never reads the debug information,
    // and the first report reads it into storage of its own.
    note_program_main(main_address);
    format_backtrace_line = debug_backtrace_line;
}
