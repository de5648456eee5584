/*
 * Picks the PE or ELF reader by whether a file begins with "MZ"; the overloads for a file in
 * memory wrap it in a memory_source and take the same path.
 */
#include "backtrace/image_sections.h"

#include "backtrace/elf_image.h"
#include "backtrace/pe_image.h"

namespace {

bool starts_with_mz(file_source& file)
{
    byte_cursor magic(file.fetch(0, 2));
    return magic.read_u8() == 'M' && magic.read_u8() == 'Z';
}

} // namespace

bool read_image_debug_sections(file_source& file, debug_sections& sections,
                               std::uint64_t& file_base)
{
    // The ELF reader reports no base, so this 0 stands for ELF files.
    file_base = 0;
    if (starts_with_mz(file)) return read_pe_debug_sections(file, sections, file_base);
    return read_elf_debug_sections(file, sections);
}

bool read_image_debug_link(file_source& file, debug_link& link)
{
    if (starts_with_mz(file)) return read_pe_debug_link(file, link);
    // A file of neither kind also lands here and gives false, as the ELF reader checks the magic
    // itself.
    return read_elf_debug_link(file, link);
}

bool read_image_build_id(file_source& file, byte_span& id)
{
    if (starts_with_mz(file)) return read_pe_build_id(file, id);
    return read_elf_build_id(file, id);
}

bool read_image_debug_sections(byte_span file, debug_sections& sections, std::uint64_t& file_base)
{
    memory_source bytes(file);
    return read_image_debug_sections(bytes, sections, file_base);
}

bool read_image_debug_link(byte_span file, debug_link& link)
{
    memory_source bytes(file);
    return read_image_debug_link(bytes, link);
}

bool read_image_build_id(byte_span file, byte_span& id)
{
    // The id views the caller's bytes, so it outlives this local source.
    memory_source bytes(file);
    return read_image_build_id(bytes, id);
}
