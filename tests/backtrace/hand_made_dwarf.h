// Hand-made DWARF for the back-trace tests: little-endian bytes, a small line
// table and a small unit in the indexed forms.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "backtrace/debug_sections.h"

namespace backtrace_test {

// Little-endian bytes for hand-made DWARF.
struct byte_writer {
    std::vector<std::uint8_t> bytes;

    byte_writer& u8(std::uint64_t v)
    {
        bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    byte_writer& fixed(std::uint64_t v, int size)
    {
        for (int i = 0; i < size; ++i) u8(v >> (8 * i));
        return *this;
    }
    byte_writer& u16(std::uint64_t v) { return fixed(v, 2); }
    byte_writer& u32(std::uint64_t v) { return fixed(v, 4); }
    byte_writer& u64(std::uint64_t v) { return fixed(v, 8); }
    byte_writer& uleb(std::uint64_t v)
    {
        do {
            u8((v & 0x7f) | (v > 0x7f ? 0x80 : 0));
            v >>= 7;
        } while (v != 0);
        return *this;
    }
    byte_writer& sleb(std::int64_t v)
    {
        for (bool more = true; more;) {
            const std::uint8_t low = v & 0x7f;
            v >>= 7;
            more = !((v == 0 && (low & 0x40) == 0) || (v == -1 && (low & 0x40) != 0));
            u8(low | (more ? 0x80 : 0));
        }
        return *this;
    }
    byte_writer& text(const char* s)
    {
        bytes.insert(bytes.end(), s, s + std::strlen(s) + 1);
        return *this;
    }
    byte_writer& append(const byte_writer& other)
    {
        bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
        return *this;
    }
    // `body` preceded by its 32-bit length.
    byte_writer& unit(const byte_writer& body) { return u32(body.bytes.size()).append(body); }
};

// A DWARF 4 line table with two sequences:
//   0x1000 line 10 of dir/first.c, 0x1010 line 20 of second.c, end 0x1020;
//   0x2000 line 30, 0x2000 line 31, 0x2004 line 33 (a special opcode), end 0x2008;
//   0x3000 line 40, 0x3008 line 41, then back to 0x3004 line 42, end 0x3010.
std::vector<std::uint8_t> hand_made_line_table();

// A DWARF 5 unit in the indexed forms (strx1, addrx1, rnglistx), with
// implicit_const, data16, indirect and ref_sig8 values to pass, an abbreviation code
// too high for a direct index, a definition named through its declaration,
// and an entry of an unknown form.
struct hand_made_unit {
    byte_writer info, abbrev, str, line_str, str_offsets, addr, rnglists;
    debug_sections sections() const
    {
        debug_sections s;
        s.info = info.bytes;
        s.abbrev = abbrev.bytes;
        s.str = str.bytes;
        s.line_str = line_str.bytes;
        s.str_offsets = str_offsets.bytes;
        s.addr = addr.bytes;
        s.rnglists = rnglists.bytes;
        return s;
    }
};

hand_made_unit make_unit();

} // namespace backtrace_test
