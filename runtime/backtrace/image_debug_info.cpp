#include "backtrace/image_debug_info.h"

#include <algorithm>

#include "backtrace/debug_link.h"
#include "backtrace/image_sections.h"
#include "platform/loaded_images.h"
#include "platform/mapped_files.h"
#include "platform/path_length.h"

namespace {

byte_span bytes_of(const mapped_file& file)
{
    return {file.data, file.size};
}

// The separate debug file named by the image called `image_name`, looked up
// in the places of debug_file_path; only a file whose CRC-32 matches the link
// is taken, and when both it and the image carry a build id, only one whose
// build id is the image's (a file of another build may have the same CRC).
bool map_linked_debug_file(const char* image_name, const debug_link& link, mapped_file& file,
                           debug_sections& sections)
{
    const byte_span image_id = link.build_id;
    for (int place = 0; place < debug_file_places; ++place) {
        char candidate[max_path_length];
        std::uint64_t file_base = 0;
        byte_span file_id;
        if (!debug_file_path(image_name, link.name, place, candidate, image_id) ||
            !map_file(candidate, file))
            continue;
        const bool other_build = !image_id.empty() &&
                                 read_image_build_id(bytes_of(file), file_id) &&
                                 !std::ranges::equal(image_id, file_id);
        if (!other_build && debug_link_crc(bytes_of(file)) == link.crc &&
            read_image_debug_sections(bytes_of(file), sections, file_base) && sections.complete())
            return true;
        unmap_file(file);
    }
    sections = {};
    return false;
}

// What the kept image gives.
struct image_record {
    const void* key = nullptr; // null until an image is kept
    std::uintptr_t load_bias = 0;
    std::uint64_t file_base = 0; // the address the debug information gives the image's start
    mapped_file file;            // the image's own file or its separate debug file
    debug_sections sections;
    bool usable = false;
};

image_record kept;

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
    // The debug file is looked for beside the image's name. The link's name
    // and id are in the image's bytes: it stays mapped until the search ends.
    debug_link link;
    if (object.name != nullptr && read_image_debug_link(bytes_of(image), link))
        record.usable = map_linked_debug_file(object.name, link, record.file, record.sections);
    unmap_file(image);
}

} // namespace

void keep_image_debug_info(std::uintptr_t address)
{
    unmap_file(kept.file);
    kept = {};
    loaded_image object;
    if (find_loaded_image(address, object)) load_image(object, kept);
}

bool find_image_debug_info(std::uintptr_t address, image_debug_info& info)
{
    info = {};
    loaded_image object;
    if (!kept.usable || !find_loaded_image(address, object) || object.key != kept.key ||
        object.load_bias != kept.load_bias)
        return false;
    info.sections = &kept.sections;
    info.load_bias = kept.load_bias - kept.file_base;
    return true;
}
