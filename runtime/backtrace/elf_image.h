// ELF files held in memory (64-bit, little-endian): their DWARF sections, the
// separate debug file named in .gnu_debuglink and their GNU build id.
#pragma once

#include "backtrace/byte_cursor.h"
#include "backtrace/debug_link.h"
#include "backtrace/debug_sections.h"
#include "backtrace/file_source.h"

// The sections of the ELF file held in `file` (64-bit, little-endian). False
// when `file` is no such file; compressed sections count as absent.
bool read_elf_debug_sections(byte_span file, debug_sections& sections);

// The debug link of the ELF file held in `file`, with the file's build id
// when it has one; false, `link` empty, when there is no link or it cannot
// be read.
bool read_elf_debug_link(byte_span file, debug_link& link);

// The GNU build id of the ELF file held in `file`: the contents of the
// NT_GNU_BUILD_ID note of owner "GNU" in .note.gnu.build-id. False when
// there is none, or it is empty or cannot be read.
bool read_elf_build_id(byte_span file, byte_span& id);

// The same for a file fetched part by part: only its headers and the
// sections read are fetched; what they give are views into those parts.
bool read_elf_debug_sections(file_source& file, debug_sections& sections);
bool read_elf_debug_link(file_source& file, debug_link& link);
bool read_elf_build_id(file_source& file, byte_span& id);
