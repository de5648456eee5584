// The platform's error numbers to run-time error numbers.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/platform.h"

namespace {

// Checks that different system errors may share one run-time number, as EACCES, EPERM and EISDIR
// all give 5, and that EINVAL comes back as the number it was.
TEST(SystemErrors, TranslateToIoResults)
{
    EXPECT_EQ(translate_system_error(EBADF), 6);
    EXPECT_EQ(translate_system_error(EACCES), 5);
    EXPECT_EQ(translate_system_error(EPERM), 5);
    EXPECT_EQ(translate_system_error(EISDIR), 5);
    EXPECT_EQ(translate_system_error(ENOSPC), 101);
    EXPECT_EQ(translate_system_error(ENOENT), 2);
    EXPECT_EQ(translate_system_error(EIO), 162);
    EXPECT_EQ(translate_system_error(EINVAL), EINVAL);
}

} // namespace
