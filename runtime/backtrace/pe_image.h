// PE/COFF images (PE32+, the x64 Windows format) held in memory: their DWARF
// sections, their image base, their .gnu_debuglink section and their
// build id. The DWARF addresses of a PE image are virtual addresses that
// include its ImageBase; the caller subtracts the image base from the
// module's run-time base to get the load bias.
#pragma once

#include <cstdint>

#include "backtrace/byte_cursor.h"
#include "backtrace/debug_link.h"
#include "backtrace/debug_sections.h"
#include "backtrace/file_source.h"

// The DWARF sections of the PE32+ file held in `file` and its ImageBase.
// Long section names ("/123") are read from the COFF string table, as
// linkers write the names of the debug sections. False when `file` is no
// readable PE32+ file.
bool read_pe_debug_sections(byte_span file, debug_sections& sections, std::uint64_t& image_base);

// The debug link of the PE32+ file held in `file`; false when there is none
// or it cannot be read.
bool read_pe_debug_link(byte_span file, debug_link& link);

// The build id of the PE32+ file held in `file`, as MinGW-w64's linker
// writes it with --build-id: the GUID and the age of the CodeView (PDB 7.0)
// record of its debug directory. False when there is none or it cannot be
// read.
bool read_pe_build_id(byte_span file, byte_span& id);

// The same for a file fetched part by part: only its headers and the parts
// read are fetched; what they give are views into those parts.
bool read_pe_debug_sections(file_source& file, debug_sections& sections, std::uint64_t& image_base);
bool read_pe_debug_link(file_source& file, debug_link& link);
bool read_pe_build_id(file_source& file, byte_span& id);
