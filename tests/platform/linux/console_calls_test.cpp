// What a failed console read turns into on Linux: the end of input, a retry,
// or a translated error.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/console_calls.h"

namespace {

// The broken pipe's counterparts deliver nothing and report nothing, also
// with bytes waiting; an interruption reads again.
TEST(ReadAfterFailure, BrokenPipeOrResetIsTheEndOfInput)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(write(pair[1], "ab", 2), 2);
    shutdown(pair[1], SHUT_WR); // a read past the bytes ends instead of waiting
    struct failure_case {
        long failure;
        std::uint32_t count;
        std::uint16_t error;
    };
    // The retry last: it takes the waiting bytes.
    const failure_case cases[] = {
        {-EPIPE, 0, 0},
        {-ECONNRESET, 0, 0},
        {-EIO, 0, 162},
        {-EINTR, 2, 0},
    };
    for (const failure_case& c : cases) {
        std::uint8_t buffer[4];
        const read_outcome outcome = system_read_after_failure(pair[0], buffer, 4, c.failure);
        EXPECT_EQ(outcome.count, c.count) << c.failure;
        EXPECT_EQ(outcome.error, c.error) << c.failure;
    }
    close(pair[0]);
    close(pair[1]);
}

} // namespace
