#include "backtrace/elf_image.h"

namespace {

// The ELF format's own numbers, for 64-bit little-endian files.
constexpr std::uint8_t elf_magic[4] = {0x7f, 'E', 'L', 'F'};
constexpr std::uint8_t elf_class_64 = 2;
constexpr std::uint8_t elf_data_little_endian = 1;
constexpr std::uint64_t section_index_undefined = 0;
constexpr std::uint64_t section_index_extended = 0xffff;
constexpr std::uint32_t section_type_nobits = 8;
constexpr std::uint64_t section_flag_compressed = 0x800;
constexpr std::uint64_t section_header_size = 64;
constexpr std::uint32_t note_type_gnu_build_id = 3;

// Where a section's contents lie in the file.
struct section_place {
    std::uint32_t type = 0;
    std::uint64_t offset = 0, size = 0;
};

// The contents of a section; empty when it has none in the file or they do
// not lie inside it.
byte_span contents(file_source& file, const section_place& place)
{
    if (place.type == section_type_nobits) return {};
    return file.fetch(place.offset, place.size);
}

// Calls visit(name, flags, place) for every section of the ELF file in
// `file`, whose contents the visitor fetches when it wants them. False when
// the file is not a readable 64-bit little-endian ELF file.
template <class Visit> bool for_each_section(file_source& file, Visit visit)
{
    byte_cursor header(file.fetch(0, 64));
    for (std::uint8_t magic : elf_magic)
        if (header.read_u8() != magic) return false;
    if (header.read_u8() != elf_class_64 || header.read_u8() != elf_data_little_endian)
        return false;
    header = header.at(40);
    const std::uint64_t table_offset = header.read_u64();
    header = header.at(58);
    const std::uint64_t entry_size = header.read_u16();
    std::uint64_t count = header.read_u16();
    std::uint64_t names_index = header.read_u16();
    if (header.failed() || table_offset == 0 || entry_size < section_header_size) return false;

    // Counts too large for the header field are kept in the first entry.
    byte_cursor first(file.fetch(table_offset, section_header_size));
    first.skip(32);
    const std::uint64_t first_size = first.read_u64();
    const std::uint64_t first_link = first.read_u32();
    if (first.failed()) return false;
    if (count == 0) count = first_size;
    if (names_index == section_index_extended) names_index = first_link;
    // Every entry must lie inside the file: this bounds the loop below.
    if (table_offset > file.size() || count > (file.size() - table_offset) / entry_size ||
        names_index == section_index_undefined || names_index >= count)
        return false;
    const byte_cursor table(file.fetch(table_offset, count * entry_size));
    if (table.left() != count * entry_size) return false;

    struct section_header {
        std::uint32_t name = 0;
        std::uint64_t flags = 0;
        section_place place;
    };
    auto read_header = [&](std::uint64_t index) {
        byte_cursor entry = table.at(index * entry_size);
        section_header h;
        h.name = entry.read_u32();
        h.place.type = entry.read_u32();
        h.flags = entry.read_u64();
        entry.skip(8);
        h.place.offset = entry.read_u64();
        h.place.size = entry.read_u64();
        return h;
    };

    const byte_cursor names(contents(file, read_header(names_index).place));
    for (std::uint64_t i = 1; i < count; ++i) {
        const section_header h = read_header(i);
        byte_cursor name = names.at(h.name);
        visit(name.read_cstring(), h.flags, h.place);
    }
    return true;
}

// The build id in the contents of a .note.gnu.build-id section: the
// contents of its note, of the owner "GNU" and type NT_GNU_BUILD_ID. Empty
// when the note is cut short or of another kind.
byte_span build_id_in_note(byte_span contents)
{
    byte_cursor note(contents);
    const std::uint32_t name_size = note.read_u32();
    const std::uint32_t id_size = note.read_u32();
    const std::uint32_t type = note.read_u32();
    byte_cursor name = note.take((name_size + 3u) & ~3u);
    const std::uint64_t id_offset = note.offset();
    note.skip(id_size);
    if (note.failed() || type != note_type_gnu_build_id || name_size != 4 ||
        name.read_cstring() != "GNU")
        return {};
    return contents.subspan(id_offset, id_size);
}

} // namespace

bool read_elf_debug_sections(file_source& file, debug_sections& sections)
{
    sections = {};
    return for_each_section(
        file, [&](std::string_view name, std::uint64_t flags, const section_place& place) {
            // Compressed sections would need a decompressor: treated as absent.
            if ((flags & section_flag_compressed) == 0 && wants_debug_section(name, sections))
                keep_debug_section(name, contents(file, place), sections);
        });
}

bool read_elf_debug_link(file_source& file, debug_link& link)
{
    link = {};
    bool found = false;
    byte_span build_id_note;
    const bool readable = for_each_section(
        file, [&](std::string_view name, std::uint64_t, const section_place& place) {
            if (name == ".note.gnu.build-id" && build_id_note.empty())
                build_id_note = contents(file, place);
            if (found || name != ".gnu_debuglink") return;
            found = read_debug_link_contents(contents(file, place), link);
        });
    if (!readable || !found) {
        link = {};
        return false;
    }
    const byte_span id = build_id_in_note(build_id_note);
    if (id.size() <= debug_link::max_build_id) link.build_id = id;
    return true;
}

bool read_elf_build_id(file_source& file, byte_span& id)
{
    id = {};
    bool seen = false;
    const bool readable = for_each_section(
        file, [&](std::string_view name, std::uint64_t, const section_place& place) {
            if (seen || name != ".note.gnu.build-id") return;
            seen = true;
            id = build_id_in_note(contents(file, place));
        });
    if (!readable) id = {};
    return !id.empty();
}

bool read_elf_debug_sections(byte_span file, debug_sections& sections)
{
    memory_source bytes(file);
    return read_elf_debug_sections(bytes, sections);
}

bool read_elf_debug_link(byte_span file, debug_link& link)
{
    memory_source bytes(file);
    return read_elf_debug_link(bytes, link);
}

bool read_elf_build_id(byte_span file, byte_span& id)
{
    memory_source bytes(file);
    return read_elf_build_id(bytes, id);
}
