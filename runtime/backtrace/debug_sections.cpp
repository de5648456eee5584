/*
 * Ties each section name to its member of debug_sections in one table, so that asking for a
 * section and keeping it go by the same names and the same rule, that the first one stays.
 */
#include "backtrace/debug_sections.h"

namespace {

struct named_section {
    std::string_view name;
    byte_span debug_sections::*member;
};

constexpr named_section wanted[] = {
    {".debug_info", &debug_sections::info},
    {".debug_abbrev", &debug_sections::abbrev},
    {".debug_aranges", &debug_sections::aranges},
    {".debug_line", &debug_sections::line},
    {".debug_str", &debug_sections::str},
    {".debug_line_str", &debug_sections::line_str},
    {".debug_str_offsets", &debug_sections::str_offsets},
    {".debug_addr", &debug_sections::addr},
    {".debug_rnglists", &debug_sections::rnglists},
    {".debug_ranges", &debug_sections::ranges},
};

} // namespace

bool wants_debug_section(std::string_view name, const debug_sections& sections)
{
    for (const named_section& s : wanted)
        if (s.name == name) return (sections.*s.member).empty();
    return false;
}

void keep_debug_section(std::string_view name, byte_span bytes, debug_sections& sections)
{
    for (const named_section& s : wanted) {
        // An empty span stands for absence, so a section kept without bytes still gives way to a
        // later one of its name.
        if (s.name == name && (sections.*s.member).empty()) sections.*s.member = bytes;
    }
}
