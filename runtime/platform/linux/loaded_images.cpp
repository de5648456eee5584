// Loaded images on Linux: the loader's list of loaded objects
// (dl_iterate_phdr) and the running program's file (/proc/self/exe).
#include "platform/loaded_images.h"
#include "platform/path_length.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(max_path_length >= PATH_MAX);

namespace {

struct object_search {
    std::uintptr_t address = 0;
    loaded_image* image = nullptr;
    const char* name = nullptr;
};

int find_object(dl_phdr_info* info, std::size_t, void* data)
{
    auto& search = *static_cast<object_search*>(data);
    for (unsigned i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (search.address >= start && search.address - start < segment.p_memsz) {
            // Its program headers: one per loaded object.
            search.image->key = info->dlpi_phdr;
            search.image->load_bias = info->dlpi_addr;
            search.name = info->dlpi_name;
            return 1;
        }
    }
    return 0;
}

} // namespace

bool find_loaded_image(std::uintptr_t address, loaded_image& image)
{
    image = {};
    object_search search;
    search.address = address;
    search.image = &image;
    if (dl_iterate_phdr(find_object, &search) == 0) return false;
    static char name[max_path_length];
    if (search.name != nullptr && search.name[0] != 0) {
        // A library: the file the loader opened; its real path for its folder.
        image.path = search.name;
        image.name = realpath(search.name, name) != nullptr ? name : search.name;
        return true;
    }
    // The main program has no name in the loader's list. /proc/self/exe is
    // the running file itself, even when its name was deleted or now names
    // another file; its link's text is that name, with " (deleted)" after it
    // once the file is gone.
    image.path = "/proc/self/exe";
    const ssize_t length = readlink(image.path, name, sizeof name - 1);
    if (length <= 0) return true; // no name: no folder to find debug files in
    std::size_t end = static_cast<std::size_t>(length);
    constexpr char deleted[] = " (deleted)";
    constexpr std::size_t deleted_length = sizeof deleted - 1;
    if (end > deleted_length &&
        std::memcmp(name + end - deleted_length, deleted, deleted_length) == 0)
        end -= deleted_length;
    name[end] = 0;
    image.name = name;
    return true;
}
