// The platform's error numbers to run-time error numbers.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/system_error.h"

namespace {

// A few rows of the run-time error numbering, not the table again: a missing
// file, a refused access, a bad handle, a full disk, a device failure, and a
// number the numbering has no place for, which passes as itself.
TEST(SystemErrors, TranslatedIntoTheRunTimeNumbering)
{
    struct translation {
        int system_error;
        std::uint16_t code;
    };
    const translation cases[] = {
        {ENOENT, 2}, {EACCES, 5}, {EBADF, 6}, {ENOSPC, 101}, {EIO, 162}, {EINVAL, EINVAL},
    };
    for (const translation& c : cases)
        EXPECT_EQ(translate_system_error(c.system_error), c.code) << c.system_error;
}

} // namespace
