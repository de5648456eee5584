#include "backtrace/pe_image.h"

#include <string_view>

#include "backtrace/debug_link.h"
#include "backtrace/debug_sections.h"

namespace {

// The PE/COFF format's own numbers.
constexpr std::uint64_t dos_header_new_offset = 0x3c; // where the PE header's offset is kept
constexpr std::uint8_t pe_signature[4] = {'P', 'E', 0, 0};
constexpr std::uint16_t optional_magic_pe32_plus = 0x20b;
constexpr std::uint64_t optional_image_base = 24; // offset of ImageBase in a PE32+ optional header
constexpr std::uint64_t coff_header_end = 24;     // the signature and the COFF file header
constexpr std::uint64_t section_header_size = 40;
constexpr std::uint64_t short_name_size = 8;
constexpr std::uint64_t symbol_size = 18;
// The debug directory: its place in the optional header's data directories
// (each a 4-byte address and a 4-byte size), 28-byte entries, and the
// CodeView entry of a PDB 7.0 record ("RSDS", a 16-byte GUID, a 4-byte age,
// the PDB's name), where linkers keep the image's build id.
constexpr std::uint64_t optional_directory_count = 108;
constexpr std::uint64_t optional_directories = 112;
constexpr std::uint64_t debug_directory_index = 6;
constexpr std::uint64_t debug_entry_size = 28;
constexpr std::uint32_t debug_type_codeview = 2;
constexpr std::uint8_t codeview_pdb70_signature[4] = {'R', 'S', 'D', 'S'};
constexpr std::uint64_t codeview_pdb70_id_size = 20; // the GUID and the age

// The first name byte of a long name, whose decimal offset into the string
// table follows.
constexpr std::uint8_t long_name_mark = '/';

// The longest long name read from the string table; the debug sections'
// names are far shorter.
constexpr std::uint64_t longest_long_name = 255;

// The COFF string table, which follows the symbol table: a 4-byte size that
// counts itself, then zero-ended names; its offsets count from its start.
// Its size is 0 when the file has none or it does not lie inside the file.
struct string_table {
    std::uint64_t start = 0, size = 0;
};

string_table find_string_table(file_source& file, std::uint64_t symbol_table,
                               std::uint64_t symbol_count)
{
    if (symbol_table == 0 || symbol_table > file.size() ||
        symbol_count > (file.size() - symbol_table) / symbol_size)
        return {};
    const std::uint64_t start = symbol_table + symbol_count * symbol_size;
    byte_cursor size_field(file.fetch(start, 4));
    const std::uint64_t size = size_field.read_u32();
    if (size_field.failed() || size < 4 || size > file.size() - start) return {};
    return {start, size};
}

// The name in a section header's 8-byte name field: the bytes up to the
// first zero, or a long name ("/" and a decimal offset) from the string
// table. Copied into `buffer` for a short name; empty when it cannot be read.
std::string_view section_name(byte_cursor field, file_source& file, const string_table& strings,
                              char (&buffer)[short_name_size])
{
    std::uint64_t length = 0;
    while (length < short_name_size) {
        const std::uint8_t c = field.read_u8();
        if (c == 0) break;
        buffer[length++] = static_cast<char>(c);
    }
    if (field.failed() || length == 0) return {};
    if (static_cast<std::uint8_t>(buffer[0]) != long_name_mark)
        return std::string_view(buffer, length);
    std::uint64_t offset = 0;
    for (std::uint64_t i = 1; i < length; ++i) {
        if (buffer[i] < '0' || buffer[i] > '9') return {};
        offset = offset * 10 + static_cast<std::uint64_t>(buffer[i] - '0');
    }
    // Offsets below 4 would name the table's own size field.
    if (length == 1 || offset < 4 || offset >= strings.size) return {};
    const std::uint64_t left = strings.size - offset;
    byte_cursor name(file.fetch(strings.start + offset,
                                left < longest_long_name + 1 ? left : longest_long_name + 1));
    const std::string_view text = name.read_cstring();
    return name.failed() ? std::string_view() : text;
}

// The headers of a PE32+ file that the readers use.
struct pe_headers {
    std::uint64_t image_base = 0;
    byte_cursor optional;      // the optional header
    byte_cursor section_table; // all of it inside the file
    std::uint64_t section_count = 0;
    std::uint64_t symbol_table = 0;
    std::uint64_t symbol_count = 0;
};

// False when `file` is not a readable PE32+ file.
bool read_headers(file_source& file, pe_headers& headers)
{
    headers = {};
    byte_cursor dos(file.fetch(0, dos_header_new_offset + 4));
    if (dos.read_u8() != 'M' || dos.read_u8() != 'Z') return false;
    dos = dos.at(dos_header_new_offset);
    const std::uint64_t header_offset = dos.read_u32();
    if (dos.failed()) return false;
    byte_cursor header(file.fetch(header_offset, coff_header_end));
    for (std::uint8_t magic : pe_signature)
        if (header.read_u8() != magic) return false;
    header.skip(2); // machine
    headers.section_count = header.read_u16();
    header.skip(4); // time stamp
    headers.symbol_table = header.read_u32();
    headers.symbol_count = header.read_u32();
    const std::uint64_t optional_size = header.read_u16();
    header.skip(2); // characteristics
    if (header.failed()) return false;
    headers.optional = byte_cursor(file.fetch(header_offset + coff_header_end, optional_size));
    byte_cursor optional = headers.optional;
    if (optional.read_u16() != optional_magic_pe32_plus) return false;
    optional = optional.at(optional_image_base);
    headers.image_base = optional.read_u64();
    // The section table follows the optional header.
    const std::uint64_t table_size = headers.section_count * section_header_size;
    headers.section_table =
        byte_cursor(file.fetch(header_offset + coff_header_end + optional_size, table_size));
    if (optional.failed() || headers.section_table.left() != table_size) {
        headers = {};
        return false;
    }
    return true;
}

// Where a section's contents lie in the file.
struct section_place {
    std::uint64_t offset = 0, size = 0; // offset 0: none
};

// The contents of a section; empty when it has none or they do not lie
// inside the file.
byte_span contents(file_source& file, const section_place& place)
{
    if (place.offset == 0) return {};
    return file.fetch(place.offset, place.size);
}

// Calls visit(name, place) for every section of the PE32+ file in `file`
// whose name can be read; the visitor fetches the contents it wants.
// `image_base` is the ImageBase of the optional header. False when the file
// is not a readable PE32+ file.
template <class Visit>
bool for_each_section(file_source& file, std::uint64_t& image_base, Visit visit)
{
    pe_headers headers;
    const bool readable = read_headers(file, headers);
    image_base = headers.image_base;
    if (!readable) return false;

    const string_table strings =
        find_string_table(file, headers.symbol_table, headers.symbol_count);
    byte_cursor table = headers.section_table;
    for (std::uint64_t i = 0; i < headers.section_count; ++i) {
        byte_cursor entry = table.take(section_header_size);
        char buffer[short_name_size];
        const std::string_view name =
            section_name(entry.take(short_name_size), file, strings, buffer);
        const std::uint64_t virtual_size = entry.read_u32();
        entry.skip(4); // virtual address
        section_place place;
        place.size = entry.read_u32();
        place.offset = entry.read_u32();
        // The raw data is padded to the file alignment; the virtual size,
        // when smaller and not 0, is the section's own.
        if (virtual_size != 0 && virtual_size < place.size) place.size = virtual_size;
        if (entry.failed()) place = {};
        if (!name.empty()) visit(name, place);
    }
    return true;
}

// The file offset of the relative virtual address `address`, inside the raw
// data of a section; false when no section holds it there.
bool file_offset_of(const pe_headers& headers, std::uint64_t address, std::uint64_t& offset)
{
    byte_cursor table = headers.section_table;
    for (std::uint64_t i = 0; i < headers.section_count; ++i) {
        byte_cursor entry = table.take(section_header_size);
        entry.skip(short_name_size + 4); // name, virtual size
        const std::uint64_t start = entry.read_u32();
        const std::uint64_t raw_size = entry.read_u32();
        const std::uint64_t raw_offset = entry.read_u32();
        if (!entry.failed() && raw_offset != 0 && address >= start && address - start < raw_size) {
            offset = raw_offset + (address - start);
            return true;
        }
    }
    return false;
}

} // namespace

bool read_pe_debug_sections(file_source& file, debug_sections& sections, std::uint64_t& image_base)
{
    sections = {};
    return for_each_section(file, image_base,
                            [&](std::string_view name, const section_place& place) {
                                if (wants_debug_section(name, sections))
                                    keep_debug_section(name, contents(file, place), sections);
                            });
}

bool read_pe_debug_link(file_source& file, debug_link& link)
{
    link = {};
    bool found = false;
    std::uint64_t image_base = 0;
    const bool readable =
        for_each_section(file, image_base, [&](std::string_view name, const section_place& place) {
            if (found || name != ".gnu_debuglink") return;
            found = read_debug_link_contents(contents(file, place), link);
        });
    if (!readable || !found) {
        link = {};
        return false;
    }
    // A CodeView id is 20 bytes, within max_build_id; none leaves it empty.
    read_pe_build_id(file, link.build_id);
    return true;
}

bool read_pe_build_id(file_source& file, byte_span& id)
{
    id = {};
    pe_headers headers;
    if (!read_headers(file, headers)) return false;
    byte_cursor optional = headers.optional.at(optional_directory_count);
    const std::uint64_t directory_count = optional.read_u32();
    optional = headers.optional.at(optional_directories + debug_directory_index * 8);
    const std::uint64_t directory_address = optional.read_u32();
    const std::uint64_t directory_size = optional.read_u32();
    std::uint64_t directory_offset = 0;
    if (optional.failed() || directory_count <= debug_directory_index || directory_address == 0 ||
        !file_offset_of(headers, directory_address, directory_offset))
        return false;

    for (std::uint64_t i = 0; i < directory_size / debug_entry_size; ++i) {
        byte_cursor entry(file.fetch(directory_offset + i * debug_entry_size, debug_entry_size));
        entry.skip(12); // characteristics, time stamp, version
        const std::uint32_t type = entry.read_u32();
        const std::uint64_t size = entry.read_u32();
        entry.skip(4); // the record's address once loaded
        const std::uint64_t offset = entry.read_u32();
        if (entry.failed()) return false;
        if (type != debug_type_codeview) continue;
        const byte_span record_bytes = file.fetch(offset, size);
        byte_cursor record(record_bytes);
        bool pdb70 = true;
        for (std::uint8_t magic : codeview_pdb70_signature)
            pdb70 = pdb70 && record.read_u8() == magic;
        const std::uint64_t id_offset = record.offset();
        record.skip(codeview_pdb70_id_size);
        if (pdb70 && !record.failed()) {
            id = record_bytes.subspan(id_offset, codeview_pdb70_id_size);
            return true;
        }
    }
    return false;
}

bool read_pe_debug_sections(byte_span file, debug_sections& sections, std::uint64_t& image_base)
{
    memory_source bytes(file);
    return read_pe_debug_sections(bytes, sections, image_base);
}

bool read_pe_debug_link(byte_span file, debug_link& link)
{
    memory_source bytes(file);
    return read_pe_debug_link(bytes, link);
}

bool read_pe_build_id(byte_span file, byte_span& id)
{
    memory_source bytes(file);
    return read_pe_build_id(bytes, id);
}
