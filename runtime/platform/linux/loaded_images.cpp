// Loaded images and file reads on Linux: the loader's list of loaded
// objects (dl_iterate_phdr), the running program's file (/proc/self/exe) and
// files read with pread.
#include "platform/loaded_images.h"
#include "platform/file_reads.h"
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

bool open_readable_file(const char* path, readable_file& file)
{
    file = {};
    // Only a regular file is opened: opening a FIFO waits for a writer, and
    // opening a device may act on it. The open itself does not wait either,
    // in case the path is swapped for a FIFO in between; the descriptor's
    // own status then decides.
    struct stat status;
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) return false;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
        static_cast<std::uint64_t>(status.st_size) > max_readable_file_size) {
        close(descriptor);
        return false;
    }
    file.handle = descriptor;
    file.size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool read_file_part(const readable_file& file, std::uint64_t offset, std::uint8_t* buffer,
                    std::size_t count)
{
    if (file.handle < 0 || offset > file.size || count > file.size - offset) return false;
    while (count > 0) {
        const ssize_t got =
            pread(static_cast<int>(file.handle), buffer, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false; // failed, or the end of a file cut short
        buffer += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

void close_readable_file(readable_file& file)
{
    if (file.handle >= 0) close(static_cast<int>(file.handle));
    file = {};
}
