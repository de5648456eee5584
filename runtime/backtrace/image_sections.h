// What the ELF and the PE/COFF readers share: the DWARF sections kept by
// name, the contents of a .gnu_debuglink section, the places where a linked
// debug file is looked for; and the reader chosen by a file's first bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "backtrace/byte_cursor.h"
#include "backtrace/elf_image.h"

// Keeps `bytes` as the section called `name` when that is one of the DWARF
// sections read and the first section of that name.
void keep_debug_section(std::string_view name, byte_span bytes, debug_sections& sections);

// The contents of a .gnu_debuglink section: the file name ended by a zero
// byte, padding to a multiple of 4, the CRC-32. False when they are cut short
// or the name is empty.
bool read_debug_link_contents(byte_span contents, debug_link& link);

// The sections of an ELF or PE/COFF file, told apart by their first bytes.
// `file_base` is the address that the file's debug information gives to the
// image's start: 0 for ELF, whose addresses are file addresses, and the
// ImageBase of a PE image, whose addresses are virtual addresses.
bool read_image_debug_sections(byte_span file, debug_sections& sections, std::uint64_t& file_base);

// The debug link of an ELF or PE/COFF file.
bool read_image_debug_link(byte_span file, debug_link& link);

// The places where the debug file of a link is looked for, in this order:
// the image's folder, its ".debug" subfolder, and the same folder under
// /usr/lib/debug (for absolute POSIX paths only).
inline constexpr int debug_file_places = 3;

// The path of place `place` for the image named `image_name` and the debug
// file `link_name`, zero-ended in `path`. A folder ends at the last '/' or
// '\\' and the subfolder takes the same separator. False when the place does
// not apply (no folder, a link name with a separator, /usr/lib/debug for a
// path that is not an absolute POSIX one) or the path does not fit.
bool debug_file_path(std::string_view image_name, std::string_view link_name, int place,
                     std::span<char> path);
