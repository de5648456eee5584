#include "backtrace/image_debug_info.h"

#include "backtrace/debug_link.h"
#include "backtrace/file_source.h"
#include "backtrace/image_sections.h"
#include "platform/file_reads.h"
#include "platform/loaded_images.h"
#include "platform/path_length.h"

namespace {

// The parts of files that lookups read, held for the rest of the run. The
// programs' debug sections take some 40 KiB on Linux and 250 KiB on Windows;
// a file whose parts do not fit gives no debug information. Untouched until
// a report reads, and then only as far as the parts read.
constexpr std::size_t read_storage_size = std::size_t{1} << 20;
std::uint8_t read_storage[read_storage_size];
std::size_t read_storage_used = 0;

// An open file whose parts are read into read_storage as they are fetched.
class read_source final : public file_source {
  public:
    explicit read_source(const readable_file& file) : file_(file) {}
    std::uint64_t size() const override { return file_.size; }
    byte_span fetch(std::uint64_t offset, std::uint64_t count) override
    {
        if (offset > file_.size || count > file_.size - offset ||
            count > read_storage_size - read_storage_used)
            return {};
        std::uint8_t* part = read_storage + read_storage_used;
        if (!read_file_part(file_, offset, part, count)) {
            cut_ = true;
            return {};
        }
        read_storage_used += count;
        return {part, count};
    }
    // True when a part could not be read whole: the file was cut short, or
    // failed, since it was opened.
    bool cut() const { return cut_; }

  private:
    readable_file file_;
    bool cut_ = false;
};

// The CRC-32 of the whole file, read through the free end of read_storage;
// false when it cannot be read whole.
bool file_crc(const readable_file& file, std::uint32_t& crc)
{
    constexpr std::size_t chunk_size = 64 * 1024;
    const std::size_t free = read_storage_size - read_storage_used;
    const std::size_t chunk = free < chunk_size ? free : chunk_size;
    if (chunk == 0) return false;
    std::uint8_t* buffer = read_storage + read_storage_used;
    crc = 0;
    for (std::uint64_t offset = 0; offset < file.size; offset += chunk) {
        const std::uint64_t left = file.size - offset;
        const std::size_t count = left < chunk ? static_cast<std::size_t>(left) : chunk;
        if (!read_file_part(file, offset, buffer, count)) return false;
        crc = debug_link_crc({buffer, count}, crc);
    }
    return true;
}

// The separate debug file named by the image called `image_name`, looked up
// in the places of debug_file_path: the first that the link's check takes
// (the build id when the image has one, else the CRC) and whose debug
// sections are all there.
bool read_linked_debug_file(const char* image_name, const debug_link& link,
                            debug_sections& sections, std::uint64_t& file_base)
{
    static char candidate[max_path_length];
    for (int place = 0; place < debug_file_places; ++place) {
        readable_file file;
        if (!debug_file_path(image_name, link.name, place, candidate, link.build_id) ||
            !open_readable_file(candidate, file))
            continue;
        const std::size_t mark = read_storage_used;
        read_source bytes(file);
        byte_span file_id;
        read_image_build_id(bytes, file_id);
        bool taken = false;
        switch (check_debug_file_id(link.build_id, file_id)) {
        case debug_file_check::same_build:
            taken = true;
            break;
        case debug_file_check::by_crc: {
            std::uint32_t crc = 0;
            taken = file_crc(file, crc) && crc == link.crc;
            break;
        }
        case debug_file_check::other_build:
            break;
        }
        taken = taken && read_image_debug_sections(bytes, sections, file_base) &&
                sections.complete() && !bytes.cut();
        close_readable_file(file);
        if (taken) return true;
        read_storage_used = mark;
    }
    sections = {};
    return false;
}

// What the noted image gives, once read.
struct image_record {
    std::uintptr_t address = 0; // in the noted image
    bool read = false;          // looked for since it was noted
    const void* key = nullptr;
    std::uintptr_t load_bias = 0;
    std::uint64_t file_base = 0; // the address the debug information gives the image's start
    debug_sections sections;
    bool usable = false;
};

image_record noted;

// The debug sections of the image, from its own file or the debug file it
// links. The debug file is looked for beside the image's name.
bool read_image(const loaded_image& object, image_record& record)
{
    readable_file image;
    if (object.path == nullptr || !open_readable_file(object.path, image)) return false;
    const std::size_t start = read_storage_used;
    read_source bytes(image);
    bool usable = read_image_debug_sections(bytes, record.sections, record.file_base) &&
                  record.sections.complete() && !bytes.cut();
    if (!usable) {
        // The link's name and id are parts of the image read anew in the
        // place of the sections given up.
        read_storage_used = start;
        debug_link link;
        usable = object.name != nullptr && read_image_debug_link(bytes, link) && !bytes.cut() &&
                 read_linked_debug_file(object.name, link, record.sections, record.file_base);
    }
    close_readable_file(image);
    if (!usable) record.sections = {};
    return usable;
}

} // namespace

void note_program_image(std::uintptr_t address)
{
    noted = {};
    noted.address = address;
    read_storage_used = 0;
}

bool find_image_debug_info(std::uintptr_t address, image_debug_info& info)
{
    info = {};
    loaded_image object;
    if (!noted.read) {
        noted.read = true;
        if (find_loaded_image(noted.address, object)) {
            noted.key = object.key;
            noted.load_bias = object.load_bias;
            noted.usable = read_image(object, noted);
        }
    }
    if (!noted.usable || !find_loaded_image(address, object) || object.key != noted.key ||
        object.load_bias != noted.load_bias)
        return false;
    info.sections = &noted.sections;
    info.load_bias = noted.load_bias - noted.file_base;
    return true;
}
