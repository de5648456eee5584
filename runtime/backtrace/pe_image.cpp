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

// The COFF string table, which follows the symbol table: a 4-byte size that
// counts itself, then zero-ended names; its offsets count from its start.
// Empty when the file has none or it does not lie inside the file.
byte_cursor string_table(byte_span file, std::uint64_t symbol_table, std::uint64_t symbol_count)
{
    if (symbol_table == 0) return {};
    byte_cursor table = byte_cursor(file).at(symbol_table);
    table.skip_items(symbol_count, symbol_size);
    const std::uint64_t start = table.offset();
    const std::uint64_t size = table.read_u32();
    if (table.failed() || size < 4 || size > file.size() - start) return {};
    return byte_cursor(file.subspan(start, size));
}

// The name in a section header's 8-byte name field: the bytes up to the
// first zero, or a long name ("/" and a decimal offset) from the string
// table. Copied into `buffer` for a short name; empty when it cannot be read.
std::string_view section_name(byte_cursor field, const byte_cursor& strings,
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
    if (length == 1 || offset < 4) return {};
    byte_cursor name = strings.at(offset);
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
bool read_headers(byte_span file, pe_headers& headers)
{
    headers = {};
    const byte_cursor whole(file);
    byte_cursor dos = whole;
    if (dos.read_u8() != 'M' || dos.read_u8() != 'Z') return false;
    dos = dos.at(dos_header_new_offset);
    byte_cursor header = whole.at(dos.read_u32());
    for (std::uint8_t magic : pe_signature)
        if (header.read_u8() != magic) return false;
    header.skip(2); // machine
    headers.section_count = header.read_u16();
    header.skip(4); // time stamp
    headers.symbol_table = header.read_u32();
    headers.symbol_count = header.read_u32();
    const std::uint64_t optional_size = header.read_u16();
    header.skip(2); // characteristics
    headers.optional = header.take(optional_size);
    byte_cursor optional = headers.optional;
    if (optional.read_u16() != optional_magic_pe32_plus) return false;
    optional = optional.at(headers.optional.offset() + optional_image_base);
    headers.image_base = optional.read_u64();
    // The section table follows the optional header.
    headers.section_table = header.take(headers.section_count * section_header_size);
    if (optional.failed() || headers.section_table.failed()) {
        headers = {};
        return false;
    }
    return true;
}

// Calls visit(name, contents) for every section of the PE32+ file in `file`
// whose name can be read; contents that do not lie inside the file are
// empty. `image_base` is the ImageBase of the optional header. False when
// the file is not a readable PE32+ file.
template <class Visit> bool for_each_section(byte_span file, std::uint64_t& image_base, Visit visit)
{
    pe_headers headers;
    const bool readable = read_headers(file, headers);
    image_base = headers.image_base;
    if (!readable) return false;

    const byte_cursor strings = string_table(file, headers.symbol_table, headers.symbol_count);
    byte_cursor table = headers.section_table;
    for (std::uint64_t i = 0; i < headers.section_count; ++i) {
        byte_cursor entry = table.take(section_header_size);
        char buffer[short_name_size];
        const std::string_view name = section_name(entry.take(short_name_size), strings, buffer);
        const std::uint64_t virtual_size = entry.read_u32();
        entry.skip(4); // virtual address
        std::uint64_t size = entry.read_u32();
        const std::uint64_t offset = entry.read_u32();
        // The raw data is padded to the file alignment; the virtual size,
        // when smaller and not 0, is the section's own.
        if (virtual_size != 0 && virtual_size < size) size = virtual_size;
        byte_span contents;
        if (!entry.failed() && offset != 0 && offset <= file.size() && size <= file.size() - offset)
            contents = file.subspan(offset, size);
        if (!name.empty()) visit(name, contents);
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

bool read_pe_debug_sections(byte_span file, debug_sections& sections, std::uint64_t& image_base)
{
    sections = {};
    return for_each_section(file, image_base, [&](std::string_view name, byte_span bytes) {
        keep_debug_section(name, bytes, sections);
    });
}

bool read_pe_debug_link(byte_span file, debug_link& link)
{
    link = {};
    bool found = false;
    std::uint64_t image_base = 0;
    const bool readable =
        for_each_section(file, image_base, [&](std::string_view name, byte_span bytes) {
            if (found || name != ".gnu_debuglink") return;
            found = read_debug_link_contents(bytes, link);
        });
    if (!readable || !found) {
        link = {};
        return false;
    }
    // A CodeView id is 20 bytes, within max_build_id; none leaves it empty.
    read_pe_build_id(file, link.build_id);
    return true;
}

bool read_pe_build_id(byte_span file, byte_span& id)
{
    id = {};
    pe_headers headers;
    if (!read_headers(file, headers)) return false;
    byte_cursor optional = headers.optional;
    optional = optional.at(headers.optional.offset() + optional_directory_count);
    const std::uint64_t directory_count = optional.read_u32();
    optional =
        optional.at(headers.optional.offset() + optional_directories + debug_directory_index * 8);
    const std::uint64_t directory_address = optional.read_u32();
    const std::uint64_t directory_size = optional.read_u32();
    std::uint64_t directory_offset = 0;
    if (optional.failed() || directory_count <= debug_directory_index || directory_address == 0 ||
        !file_offset_of(headers, directory_address, directory_offset))
        return false;

    const byte_cursor whole(file);
    byte_cursor directory = whole.at(directory_offset);
    for (std::uint64_t i = 0; i < directory_size / debug_entry_size; ++i) {
        byte_cursor entry = directory.take(debug_entry_size);
        entry.skip(12); // characteristics, time stamp, version
        const std::uint32_t type = entry.read_u32();
        const std::uint64_t size = entry.read_u32();
        entry.skip(4); // the record's address once loaded
        const std::uint64_t offset = entry.read_u32();
        if (entry.failed()) return false;
        if (type != debug_type_codeview) continue;
        byte_cursor record = whole.at(offset).take(size);
        bool pdb70 = true;
        for (std::uint8_t magic : codeview_pdb70_signature)
            pdb70 = pdb70 && record.read_u8() == magic;
        const std::uint64_t id_offset = record.offset();
        record.skip(codeview_pdb70_id_size);
        if (pdb70 && !record.failed()) {
            id = file.subspan(id_offset, codeview_pdb70_id_size);
            return true;
        }
    }
    return false;
}
