// The standard handles on Linux: file descriptors 0, 1 and 2.
#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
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

} // namespace

system_handle standard_handle(int which)
{
    return which;
}

bool is_standard_handle(system_handle handle)
{
    return handle >= 0 && handle <= 2;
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

// The codes follow the run-time error numbering: 2 file not found, 3 invalid
// file name, 4 too many open files, 5 access denied, 6 invalid file handle,
// 101 disk full, 150-162 device errors (162: general failure). Every other
// errno is passed on as its own number.
std::uint16_t translate_system_error(int error_number)
{
    switch (error_number) {
    case ENOENT:
        return 2;
    case ENAMETOOLONG:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EROFS:
        return 5;
    case EBADF:
        return 6;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return 101;
    case EIO:
        return 162;
    default:
        return static_cast<std::uint16_t>(error_number);
    }
}

void prepare_standard_streams()
{
    // A closed pipe is EPIPE, a write at the file-size limit EFBIG: failed
    // writes, not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}
