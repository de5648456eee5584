/*
 * Writes an address as fixed-width hexadecimal, highest digit first, into the plain line that
 * reports use until another maker replaces the pointer.
 */
#include "backtrace/backtrace_line.h"

void append_address(short_text& text, std::uintptr_t address)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    for (int shift = 60; shift >= 0; shift -= 4) text.append(digits[(address >> shift) & 0xF]);
}

short_text plain_backtrace_line(std::uintptr_t address, address_kind)
{
    short_text line;
    line.append("  $");
    append_address(line, address);
    return line;
}

backtrace_line_maker format_backtrace_line = plain_backtrace_line;
