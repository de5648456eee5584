// The standard handles on Linux: file descriptors 0, 1 and 2.
#include "platform/process_start.h"
#include "platform/standard_handles.h"

#include <cerrno>
#include <csignal>

#include "platform/system_error.h"

system_handle standard_handle(int which)
{
    return which;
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
