// What follows a failed console call on Linux: the retries after an
// interruption or a busy non-blocking handle, and the error's translation;
// the write-back of output to a regular file.
#include "platform/console_calls.h"
#include "platform/system_error.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A handle left in non-blocking mode by another program answers EAGAIN: wait
// until it is ready, as a blocking handle would.
void wait_until_ready(system_handle handle, short events)
{
    pollfd waiting{static_cast<int>(handle), events, 0};
    while (poll(&waiting, 1, -1) < 0 && errno == EINTR) {
    }
}

// For each standard handle, the end of the bytes whose write-back was asked.
off_t asked_to[3];

std::uint32_t bytes_before_writeback = writeback_interval;

void start_writeback(system_handle handle)
{
    bytes_before_writeback = writeback_interval;
    struct stat file {};
    if (handle < 0 || handle > 2 || fstat(static_cast<int>(handle), &file) != 0 ||
        !S_ISREG(file.st_mode))
        return;
    const int descriptor = static_cast<int>(handle);
    const off_t end = lseek(descriptor, 0, SEEK_CUR);
    if (end < 0) return;
    off_t& to = asked_to[handle];
    if (end < to) to = 0; // the file was cut or the offset moved back
    // What was asked before is dropped, over the last four intervals: a page
    // still being written is not, and the next calls take it. A page that the
    // kernel reclaims instead leaves its record behind.
    constexpr off_t dropped_again = off_t{4} * writeback_interval;
    const off_t dropped = to > dropped_again ? to - dropped_again : 0;
    if (to > dropped) posix_fadvise(descriptor, dropped, to - dropped, POSIX_FADV_DONTNEED);
    if (end > to) sync_file_range(descriptor, to, end - to, SYNC_FILE_RANGE_WRITE);
    to = end;
}

bool is_regular_file(int descriptor)
{
    struct stat file {};
    return fstat(descriptor, &file) == 0 && S_ISREG(file.st_mode);
}

} // namespace

bool writes_counted = false;

void note_file_outputs()
{
    writes_counted = is_regular_file(1) || is_regular_file(2);
}

void count_write(system_handle handle, std::uint64_t bytes)
{
    if (bytes >= bytes_before_writeback)
        start_writeback(handle);
    else
        bytes_before_writeback -= static_cast<std::uint32_t>(bytes);
}

static_assert(system_call_read == SYS_read && system_call_write == SYS_write);

read_outcome system_read_after_failure(system_handle handle, std::uint8_t* buffer,
                                       std::uint32_t size, long failure)
{
    for (;;) {
        if (failure == -EINTR) {
        } else if (failure == -EAGAIN || failure == -EWOULDBLOCK) {
            wait_until_ready(handle, POLLIN);
        } else if (failure == -EPIPE || failure == -ECONNRESET) {
            return {0, 0};
        } else {
            return {0, translate_system_error(static_cast<int>(-failure))};
        }
        const long result = system_call(system_call_read, handle, buffer, size);
        if (result >= 0) return {static_cast<std::uint32_t>(result), 0};
        failure = result;
    }
}

std::int64_t system_write_after_failure(system_handle handle, const std::uint8_t* bytes,
                                        std::uint32_t size, long failure)
{
    for (;;) {
        if (failure == -EINTR) {
        } else if (failure == -EAGAIN || failure == -EWOULDBLOCK) {
            wait_until_ready(handle, POLLOUT);
        } else {
            return -1;
        }
        const long result = system_call(system_call_write, handle, bytes, size);
        if (result >= 0) return result;
        failure = result;
    }
}
