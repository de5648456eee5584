// ELF images and their debug sections: the image that holds a code address,
// found through the loader; its file, mapped read-only; the DWARF sections of
// an ELF file held in memory; the separate debug file named in .gnu_debuglink.
#pragma once

#include <cstdint>
#include <string_view>

#include "backtrace/byte_cursor.h"

// The DWARF sections of one ELF file; an absent section is empty.
struct debug_sections {
    byte_span info, abbrev, aranges, line;      // needed for any lookup
    byte_span str, line_str, str_offsets, addr; // read when the forms refer to them
    byte_span rnglists, ranges;                 // range lists of DWARF 5 and of 2 to 4

    bool complete() const
    {
        return !info.empty() && !abbrev.empty() && !aranges.empty() && !line.empty();
    }
};

// The sections of the ELF file held in `file` (64-bit, little-endian). False
// when `file` is no such file; compressed sections count as absent.
bool read_debug_sections(byte_span file, debug_sections& sections);

// The contents of a .gnu_debuglink section: the debug file's name and the
// CRC-32 of that file.
struct debug_link {
    std::string_view name;
    std::uint32_t crc = 0;
};

// The debug link of the ELF file held in `file`; false when there is none
// or it cannot be read.
bool read_debug_link(byte_span file, debug_link& link);

// The CRC-32 of .gnu_debuglink (ISO 3309 polynomial, reflected, as in zlib).
std::uint32_t debug_link_crc(byte_span bytes);

// Where the debug information of a loaded image is found.
struct image_debug_info {
    const debug_sections* sections = nullptr; // valid until the next lookup
    std::uintptr_t load_bias = 0;             // run-time address minus file address
};

// The debug information of the loaded image that contains `address`, from
// the image's own file or from the separate debug file it names. The files
// of the last few images looked up stay mapped. False when the address lies
// in no image or the image has no readable debug information. For one
// thread at a time, as the programs run.
bool find_image_debug_info(std::uintptr_t address, image_debug_info& info);

// Looks up now the image that contains `address` and keeps its files mapped
// for good, so that a later lookup only reads, even when the address space
// has since been used up.
void keep_image_debug_info(std::uintptr_t address);
