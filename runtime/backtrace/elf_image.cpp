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

// Calls visit(name, flags, contents) for every section of the ELF file
// in `file` whose contents lie inside the file. False when the file is not a
// readable 64-bit little-endian ELF file.
template <class Visit> bool for_each_section(byte_span file, Visit visit)
{
    byte_cursor header(file);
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

    const byte_cursor whole(file);
    // Counts too large for the header field are kept in the first entry.
    byte_cursor first = whole.at(table_offset);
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

    struct section_header {
        std::uint32_t name, type;
        std::uint64_t flags, offset, size;
    };
    auto read_header = [&](std::uint64_t index) {
        byte_cursor entry = whole.at(table_offset + index * entry_size);
        section_header h;
        h.name = entry.read_u32();
        h.type = entry.read_u32();
        h.flags = entry.read_u64();
        entry.skip(8);
        h.offset = entry.read_u64();
        h.size = entry.read_u64();
        return h;
    };
    auto contents = [&](const section_header& h) -> byte_span {
        if (h.type == section_type_nobits || h.offset > file.size() ||
            h.size > file.size() - h.offset)
            return {};
        return file.subspan(h.offset, h.size);
    };

    const byte_cursor names(contents(read_header(names_index)));
    for (std::uint64_t i = 1; i < count; ++i) {
        const section_header h = read_header(i);
        byte_cursor name = names.at(h.name);
        visit(name.read_cstring(), h.flags, contents(h));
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

bool read_elf_debug_sections(byte_span file, debug_sections& sections)
{
    sections = {};
    return for_each_section(file, [&](std::string_view name, std::uint64_t flags, byte_span bytes) {
        // Compressed sections would need a decompressor: treated as absent.
        if ((flags & section_flag_compressed) == 0) keep_debug_section(name, bytes, sections);
    });
}

bool read_elf_debug_link(byte_span file, debug_link& link)
{
    link = {};
    bool found = false;
    byte_span build_id_note;
    const bool readable =
        for_each_section(file, [&](std::string_view name, std::uint64_t, byte_span bytes) {
            if (name == ".note.gnu.build-id" && build_id_note.empty()) build_id_note = bytes;
            if (found || name != ".gnu_debuglink") return;
            found = read_debug_link_contents(bytes, link);
        });
    if (!readable || !found) {
        link = {};
        return false;
    }
    const byte_span id = build_id_in_note(build_id_note);
    if (id.size() <= debug_link::max_build_id) link.build_id = id;
    return true;
}

bool read_elf_build_id(byte_span file, byte_span& id)
{
    id = {};
    bool seen = false;
    const bool readable =
        for_each_section(file, [&](std::string_view name, std::uint64_t, byte_span bytes) {
            if (seen || name != ".note.gnu.build-id") return;
            seen = true;
            id = build_id_in_note(bytes);
        });
    if (!readable) id = {};
    return !id.empty();
}
