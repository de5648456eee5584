#include "backtrace/elf_image.h"

#include <array>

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
    struct named_section {
        std::string_view name;
        byte_span debug_sections::*member;
    };
    static constexpr named_section wanted[] = {
        {".debug_info", &debug_sections::info},
        {".debug_abbrev", &debug_sections::abbrev},
        {".debug_aranges", &debug_sections::aranges},
        {".debug_line", &debug_sections::line},
        {".debug_str", &debug_sections::str},
        {".debug_line_str", &debug_sections::line_str},
        {".debug_str_offsets", &debug_sections::str_offsets},
        {".debug_addr", &debug_sections::addr},
        {".debug_rnglists", &debug_sections::rnglists},
        {".debug_ranges", &debug_sections::ranges},
    };
    return for_each_section(file, [&](std::string_view name, std::uint64_t flags, byte_span bytes) {
        // Compressed sections would need a decompressor: treated as absent.
        if ((flags & section_flag_compressed) != 0) return;
        for (const named_section& s : wanted) {
            if (s.name == name && (sections.*s.member).empty()) sections.*s.member = bytes;
        }
    });
}

bool read_debug_link(byte_span file, debug_link& link)
{
    link = {};
    bool found = false;
    const bool readable =
        for_each_section(file, [&](std::string_view name, std::uint64_t, byte_span bytes) {
            if (found || name != ".gnu_debuglink") return;
            byte_cursor contents(bytes);
            link.name = contents.read_cstring();
            // The CRC follows at the next multiple of 4.
            contents = contents.at((contents.offset() + 3) / 4 * 4);
            link.crc = contents.read_u32();
            found = !contents.failed() && !link.name.empty();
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

// A path of fewer than max_path_length bytes, built from parts.
struct path_text {
    char bytes[max_path_length];
    std::size_t length = 0;
    bool too_long = false;

    path_text& operator+=(std::string_view part)
    {
        if (part.size() >= sizeof bytes - length) {
            too_long = true;
            return *this;
        }
        for (char c : part) bytes[length++] = c;
        bytes[length] = 0;
        return *this;
    }
};

// The separate debug file named by the image at `image_path`, looked up in
// the image's folder, its .debug subfolder and the same folder under
// /usr/lib/debug; only a file whose CRC-32 matches the link is taken.
bool map_linked_debug_file(const char* image_path, const debug_link& link, mapped_file& file,
                           debug_sections& sections)
{
    if (link.name.find('/') != std::string_view::npos) return false;
    const std::string_view image(image_path);
    const std::string_view folder = image.substr(0, image.rfind('/') + 1); // with its "/"
    if (folder.empty()) return false;
    for (int place = 0; place < 3; ++place) {
        path_text candidate;
        if (place == 2) candidate += "/usr/lib/debug";
        candidate += folder;
        if (place == 1) candidate += ".debug/";
        candidate += link.name;
        if (candidate.too_long || !map_file(candidate.bytes, file)) continue;
        if (debug_link_crc(bytes_of(file)) == link.crc &&
            read_debug_sections(bytes_of(file), sections) && sections.complete())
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
    mapped_file file; // the image's own file or its separate debug file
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
    if (read_debug_sections(bytes_of(image), record.sections) && record.sections.complete()) {
        record.file = image;
        record.usable = true;
        return;
    }
    // The debug file is looked for beside the image's name.
    debug_link link;
    if (object.name != nullptr && read_debug_link(bytes_of(image), link))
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
    info.load_bias = record->load_bias;
    return true;
}
