// The platform's error numbers to run-time error numbers.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/system_error.h"

namespace {

// EXPECT_EQ lets the loop run on after a failed row, so the streamed system number is what tells
// the rows apart. The result alone could not: EMFILE and ENFILE both give 4, and six different
// numbers give 5.
TEST(SystemErrors, TranslatedByTheTable)
{
    struct translation {
        int system_error;
        std::uint16_t code;
    };
    const translation cases[] = {
        {ENOENT, 2},
        {ENAMETOOLONG, 3},
        {EMFILE, 4},
        {ENFILE, 4},
        {EACCES, 5},
        {EPERM, 5},
        {EISDIR, 5},
        {EEXIST, 5},
        {ENOTEMPTY, 5},
        {EROFS, 5},
        {EBADF, 6},
        {ENOSPC, 101},
        {EDQUOT, 101},
        {EFBIG, 101},
        {EIO, 162},
        // every other number as itself
        {EINVAL, EINVAL},
        {ENOTTY, ENOTTY},
        {EAGAIN, EAGAIN},
    };
    for (const translation& c : cases)
        EXPECT_EQ(translate_system_error(c.system_error), c.code) << c.system_error;
}

} // namespace
