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

// The write system call itself, without the C library's wrapper: a write per
// write statement makes this the programs' commonest call. Returns the bytes
// written, or minus the error number.
long raw_write(system_handle handle, const std::uint8_t* bytes, std::uint32_t size)
{
    long result;
    asm volatile("syscall"
                 : "=a"(result)
                 : "0"(long{SYS_write}), "D"(handle), "S"(bytes), "d"(std::uint64_t{size})
                 : "rcx", "r11", "memory");
    return result;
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

read_outcome system_read(system_handle handle, std::uint8_t* buffer, std::uint32_t size)
{
    for (;;) {
        const ssize_t n = read(static_cast<int>(handle), buffer, size);
        if (n >= 0) return {static_cast<std::uint32_t>(n), 0};
        const int failure = errno;
        if (failure == EINTR) continue;
        if (failure == EAGAIN || failure == EWOULDBLOCK) {
            wait_until_ready(handle, POLLIN);
            continue;
        }
        if (failure == EPIPE || failure == ECONNRESET) return {0, 0};
        return {0, translate_system_error(failure)};
    }
}

std::int64_t system_write(system_handle handle, const std::uint8_t* bytes, std::uint32_t size)
{
    for (;;) {
        const long n = raw_write(handle, bytes, size);
        if (n >= 0) [[likely]]
            return n;
        if (n == -EINTR) continue;
        if (n == -EAGAIN || n == -EWOULDBLOCK) {
            wait_until_ready(handle, POLLOUT);
            continue;
        }
        return -1;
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
