// The reader chosen by a file's first bytes: ELF or PE/COFF.
#pragma once

#include <cstdint>

#include "backtrace/byte_cursor.h"
#include "backtrace/debug_link.h"
#include "backtrace/debug_sections.h"
#include "backtrace/file_source.h"

// The sections of an ELF or PE/COFF file, told apart by their first bytes.
// `file_base` is the address that the file's debug information gives to the
// image's start: 0 for ELF, whose addresses are file addresses, and the
// ImageBase of a PE image, whose addresses are virtual addresses.
bool read_image_debug_sections(byte_span file, debug_sections& sections, std::uint64_t& file_base);

// The debug link of an ELF or PE/COFF file.
bool read_image_debug_link(byte_span file, debug_link& link);

// The build id of an ELF or PE/COFF file; false when it has none.
bool read_image_build_id(byte_span file, byte_span& id);

// The same for a file fetched part by part.
bool read_image_debug_sections(file_source& file, debug_sections& sections,
                               std::uint64_t& file_base);
bool read_image_debug_link(file_source& file, debug_link& link);
bool read_image_build_id(file_source& file, byte_span& id);
