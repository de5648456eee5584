#include "backtrace/elf_image.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t section_header_size = 64;

// Calls visit(name, flags, contents) for every section of the ELF file
// in `file` whose contents lie inside the file. False when the file is not a
// readable 64-bit little-endian ELF file.
template <class Visit> bool for_each_section(byte_span file, Visit visit)
{
    byte_cursor header(file);
    if (header.read_u8() != ELFMAG0 || header.read_u8() != ELFMAG1 || header.read_u8() != ELFMAG2 ||
        header.read_u8() != ELFMAG3)
        return false;
    if (header.read_u8() != ELFCLASS64 || header.read_u8() != ELFDATA2LSB) return false;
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
    if (names_index == SHN_XINDEX) names_index = first_link;
    // Every entry must lie inside the file: this bounds the loop below.
    if (table_offset > file.size() || count > (file.size() - table_offset) / entry_size ||
        names_index == SHN_UNDEF || names_index >= count)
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
        if (h.type == SHT_NOBITS || h.offset > file.size() || h.size > file.size() - h.offset)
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
        if ((flags & SHF_COMPRESSED) != 0) return;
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

// A whole file mapped read-only.
struct mapped_file {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    byte_span bytes() const { return {data, size}; }
};

bool map_file(const char* path, mapped_file& file)
{
    file = {};
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat status;
    void* address = MAP_FAILED;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        address = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE,
                       descriptor, 0);
    close(descriptor);
    if (address == MAP_FAILED) return false;
    file.data = static_cast<const std::uint8_t*>(address);
    file.size = static_cast<std::size_t>(status.st_size);
    return true;
}

void unmap_file(mapped_file& file)
{
    if (file.data != nullptr) munmap(const_cast<std::uint8_t*>(file.data), file.size);
    file = {};
}

// A path of at most PATH_MAX - 1 bytes, built from parts.
struct path_text {
    char bytes[PATH_MAX];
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

// The loaded object that holds a code address, as the loader reports it.
struct loaded_object {
    std::uintptr_t address = 0;
    const void* key = nullptr; // its program headers: one per loaded object
    std::uintptr_t load_bias = 0;
    const char* name = nullptr;
};

int find_object(dl_phdr_info* info, std::size_t, void* data)
{
    auto& object = *static_cast<loaded_object*>(data);
    for (unsigned i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (object.address >= start && object.address - start < segment.p_memsz) {
            object.key = info->dlpi_phdr;
            object.load_bias = info->dlpi_addr;
            object.name = info->dlpi_name;
            return 1;
        }
    }
    return 0;
}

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
        if (debug_link_crc(file.bytes()) == link.crc &&
            read_debug_sections(file.bytes(), sections) && sections.complete())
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
};

constexpr int cached_images = 4;
image_record cache[cached_images];
int next_record = 0;

void load_image(const loaded_object& object, image_record& record)
{
    record.key = object.key;
    record.load_bias = object.load_bias;
    // The main program has no name of its own in the loader's list.
    const char* name =
        object.name != nullptr && object.name[0] != 0 ? object.name : "/proc/self/exe";
    static char path[PATH_MAX];
    mapped_file image;
    if (realpath(name, path) == nullptr || !map_file(path, image)) return;
    if (read_debug_sections(image.bytes(), record.sections) && record.sections.complete()) {
        record.file = image;
        record.usable = true;
        return;
    }
    debug_link link;
    if (read_debug_link(image.bytes(), link))
        record.usable = map_linked_debug_file(path, link, record.file, record.sections);
    unmap_file(image);
}

} // namespace

bool find_image_debug_info(std::uintptr_t address, image_debug_info& info)
{
    info = {};
    loaded_object object;
    object.address = address;
    if (dl_iterate_phdr(find_object, &object) == 0) return false;
    image_record* record = nullptr;
    for (image_record& r : cache) {
        if (r.key == object.key && r.load_bias == object.load_bias) record = &r;
    }
    if (record == nullptr) {
        record = &cache[next_record];
        next_record = (next_record + 1) % cached_images;
        unmap_file(record->file);
        *record = {};
        load_image(object, *record);
    }
    if (!record->usable) return false;
    info.sections = &record->sections;
    info.load_bias = record->load_bias;
    return true;
}
