// The system's small text files, read into fixed buffers.
#include "platform/linux/system_files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/path_length.h"

namespace {

// The joined path of each open, outside the stack: it is used only until
// the file is open, and the process reads these files on one thread.
char full[max_path_length];

int open_under(const char* root, const char* path)
{
    // A path that does not fit gives -1, the same result as a failed open, so callers test one
    // case only. `full` is overwritten at each call.
    if (!join_path(full, sizeof full, root, path)) return -1;
    return open(full, O_RDONLY | O_CLOEXEC);
}

ssize_t read_some(int descriptor, char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = read(descriptor, buffer, size);
        // A signal that interrupts the read before any byte arrives starts it again; callers see
        // only a count, 0 at the end, or a real failure.
        if (n >= 0 || errno != EINTR) return n;
    }
}

} // namespace

bool join_path(char* out, std::size_t size, const char* root, const char* folder, const char* name)
{
    const std::size_t lengths[] = {std::strlen(root), std::strlen(folder), std::strlen(name)};
    // The parts are joined as they stand, with no slash added. `>=` keeps a byte for the final
    // zero: with `size` 8, seven characters fit and eight are refused, leaving `out` untouched.
    if (lengths[0] + lengths[1] + lengths[2] >= size) return false;
    std::memcpy(out, root, lengths[0]);
    std::memcpy(out + lengths[0], folder, lengths[1]);
    std::memcpy(out + lengths[0] + lengths[1], name, lengths[2] + 1);
    return true;
}

bool read_small_file(const char* root, const char* path, char* buffer, std::size_t size)
{
    const int descriptor = open_under(root, path);
    if (descriptor < 0) return false;
    std::size_t filled = 0;
    // One read may deliver less than the whole file, so reading goes on until the end, a failure
    // or a full buffer. A failure after some bytes still returns true with the text read so far.
    while (filled + 1 < size) {
        const ssize_t n = read_some(descriptor, buffer + filled, size - 1 - filled);
        if (n <= 0) break;
        filled += static_cast<std::size_t>(n);
    }
    close(descriptor);
    buffer[filled] = 0;
    return filled > 0;
}

std::uint64_t field_value(const char* text, const char* key)
{
    std::uint64_t value = 0;
    find_field(text, key, value);
    return value;
}

bool find_field(const char* text, const char* key, std::uint64_t& value)
{
    for (const char* line = text; *line != 0;) {
        const char* k = key;
        const char* p = line;
        while (*k != 0 && *p == *k) ++k, ++p;
        // The key matches as a prefix, so it must carry its own delimiter, as in "CommitLimit:" or
        // "inactive_file ", or a longer name could match first. "CommitLimit:  2048 kB" gives
        // 2048; a key with no digits after it gives 0 and true.
        if (*k == 0) {
            while (*p == ' ' || *p == '\t') ++p;
            value = 0;
            while (*p >= '0' && *p <= '9') value = value * 10 + static_cast<unsigned>(*p++ - '0');
            return true;
        }
        while (*line != 0 && *line != '\n') ++line;
        if (*line == '\n') ++line;
    }
    return false;
}

bool for_each_line(const char* root, const char* path, char* buffer, std::size_t size,
                   line_visitor visit, void* argument)
{
    const int descriptor = open_under(root, path);
    if (descriptor < 0) return false;
    std::size_t held = 0;  // bytes of the current line in the buffer
    bool skipping = false; // inside a line too long for the buffer
    for (bool more = true; more;) {
        const ssize_t n = read_some(descriptor, buffer + held, size - 1 - held);
        more = n > 0;
        std::size_t end = held + (more ? static_cast<std::size_t>(n) : 0);
        // The added byte fits: no bytes were read, and `held` is at most `size` - 2 here, since a
        // full buffer is emptied below.
        if (!more && end > 0 && !skipping) buffer[end++] = '\n'; // a last line without its end
        std::size_t start = 0;
        bool go_on = true;
        for (std::size_t i = 0; i < end && go_on; ++i) {
            if (buffer[i] != '\n') continue;
            buffer[i] = 0;
            if (!skipping) go_on = visit(buffer + start, argument);
            skipping = false;
            start = i + 1;
        }
        if (!go_on) break;
        held = end - start;
        // The buffer is full without a line end. Emptying it gives the next read room, as a
        // request for 0 bytes would look like the end of the file; `skipping` then drops the rest
        // of the line up to its '\n'.
        if (held == size - 1) {
            skipping = true;
            held = 0;
        } else {
            std::memmove(buffer, buffer + start, held);
        }
    }
    close(descriptor);
    return true;
}

bool open_listing(folder_listing& listing, const char* path)
{
    listing.descriptor = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    listing.filled = 0;
    listing.next = 0;
    return listing.descriptor >= 0;
}

const char* next_folder(folder_listing& listing)
{
    while (listing.descriptor >= 0) {
        // The name returned points into `entries`, so it holds only until a later call refills the
        // buffer.
        if (listing.next >= listing.filled) {
            const long got =
                getdents64(listing.descriptor, listing.entries, sizeof listing.entries);
            if (got <= 0) break;
            listing.filled = static_cast<int>(got);
            listing.next = 0;
        }
        const dirent64* entry = reinterpret_cast<const dirent64*>(listing.entries + listing.next);
        listing.next += entry->d_reclen;
        const char* name = entry->d_name;
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        return name;
    }
    close_listing(listing);
    return nullptr;
}

void close_listing(folder_listing& listing)
{
    if (listing.descriptor >= 0) close(listing.descriptor);
    // Marks the listing closed, so that a second close does nothing and next_folder returns null.
    // A caller that stops before the null must close the listing itself.
    listing.descriptor = -1;
}
