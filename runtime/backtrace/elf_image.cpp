#include "backtrace/elf_image.h"

#include <array>

#include "backtrace/image_sections.h"
#include "platform/platform.h"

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

} // namespace

bool read_debug_sections(byte_span file, debug_sections& sections)
{
    sections = {};
    return for_each_section(file, [&](std::string_view name, std::uint64_t flags, byte_span bytes) {
        // Compressed sections would need a decompressor: treated as absent.
        if ((flags & section_flag_compressed) == 0) keep_debug_section(name, bytes, sections);
    });
}

bool read_debug_link(byte_span file, debug_link& link)
{
    link = {};
    bool found = false;
    const bool readable =
        for_each_section(file, [&](std::string_view name, std::uint64_t, byte_span bytes) {
            if (found || name != ".gnu_debuglink") return;
            found = read_debug_link_contents(bytes, link);
        });
    return readable && found;
}

namespace {

constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

} // namespace

std::uint32_t debug_link_crc(byte_span bytes)
{
    std::uint32_t crc = 0xffffffffu;
    byte_cursor cursor(bytes);
    while (!cursor.at_end()) crc = crc_table[(crc ^ cursor.read_u8()) & 0xff] ^ (crc >> 8);
    return ~crc;
}

namespace {

byte_span bytes_of(const mapped_file& file)
{
    return {file.data, file.size};
}

// The separate debug file named by the image called `image_name`, looked up
// in the places of debug_file_path; only a file whose CRC-32 matches the link
// is taken.
bool map_linked_debug_file(const char* image_name, const debug_link& link, mapped_file& file,
                           debug_sections& sections)
{
    for (int place = 0; place < debug_file_places; ++place) {
        char candidate[max_path_length];
        std::uint64_t file_base = 0;
        if (!debug_file_path(image_name, link.name, place, candidate) || !map_file(candidate, file))
            continue;
        if (debug_link_crc(bytes_of(file)) == link.crc &&
            read_image_debug_sections(bytes_of(file), sections, file_base) && sections.complete())
            return true;
        unmap_file(file);
    }
    sections = {};
    return false;
}

// What one image gives: kept while the image stays among the last few looked up.
struct image_record {
    const void* key = nullptr;
    std::uintptr_t load_bias = 0;
    std::uint64_t file_base = 0; // the address the debug information gives the image's start
    mapped_file file;            // the image's own file or its separate debug file
    debug_sections sections;
    bool usable = false;
    bool kept = false; // never given up for another image
};

constexpr int cached_images = 4;
image_record cache[cached_images];
int next_record = 0;

void load_image(const loaded_image& object, image_record& record)
{
    record.key = object.key;
    record.load_bias = object.load_bias;
    mapped_file image;
    if (object.path == nullptr || !map_file(object.path, image)) return;
    if (read_image_debug_sections(bytes_of(image), record.sections, record.file_base) &&
        record.sections.complete()) {
        record.file = image;
        record.usable = true;
        return;
    }
    // The debug file is looked for beside the image's name.
    debug_link link;
    if (object.name != nullptr && read_image_debug_link(bytes_of(image), link))
        record.usable = map_linked_debug_file(object.name, link, record.file, record.sections);
    unmap_file(image);
}

// The record of the image that holds `address`, loaded when it is not
// cached (in place of the oldest record not kept); null when no image holds it.
image_record* find_record(std::uintptr_t address)
{
    loaded_image object;
    if (!find_loaded_image(address, object)) return nullptr;
    for (image_record& r : cache) {
        if (r.key == object.key && r.load_bias == object.load_bias) return &r;
    }
    image_record* record = &cache[next_record];
    for (int tried = 0; record->kept && tried < cached_images; ++tried) {
        next_record = (next_record + 1) % cached_images;
        record = &cache[next_record];
    }
    if (record->kept) return nullptr;
    next_record = (next_record + 1) % cached_images;
    unmap_file(record->file);
    *record = {};
    load_image(object, *record);
    return record;
}

} // namespace

void keep_image_debug_info(std::uintptr_t address)
{
    if (image_record* record = find_record(address)) record->kept = true;
}

bool find_image_debug_info(std::uintptr_t address, image_debug_info& info)
{
    info = {};
    const image_record* record = find_record(address);
    if (record == nullptr || !record->usable) return false;
    info.sections = &record->sections;
    info.load_bias = record->load_bias - record->file_base;
    return true;
}
