// The system's error numbers on Linux (errno) to run-time error numbers.
#include "platform/system_error.h"

#include <cerrno>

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
