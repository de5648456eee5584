// File reads on Linux: regular files read part by part with pread.
#include "platform/file_reads.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
