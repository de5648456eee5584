// The system's error numbers on Windows to run-time error numbers.
#include "platform/system_error.h"

#include <windows.h>

// The codes follow the run-time error numbering, as on Linux: the device
// errors (write protect to general failure) are 150-162, a sharing
// violation, a folder that is not empty and a name that already exists are
// "access denied" (5), a full disk is 101 and a file name that is too long
// is 3. Every other number is passed on as itself.
std::uint16_t translate_system_error(int error_number)
{
    static_assert(ERROR_GEN_FAILURE - ERROR_WRITE_PROTECT == 162 - 150);
    if (error_number >= ERROR_WRITE_PROTECT && error_number <= ERROR_GEN_FAILURE)
        return static_cast<std::uint16_t>(error_number - ERROR_WRITE_PROTECT + 150);
    switch (error_number) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_ALREADY_EXISTS:
        return 5;
    case ERROR_DISK_FULL:
        return 101;
    case ERROR_FILENAME_EXCED_RANGE:
        return 3;
    default:
        return static_cast<std::uint16_t>(error_number);
    }
}
