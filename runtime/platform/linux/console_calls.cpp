// What follows a failed console call on Linux: the retries after an
// interruption or a busy non-blocking handle, and the error's translation.
#include "platform/console_calls.h"
#include "platform/system_error.h"

#include <cerrno>
#include <poll.h>
#include <sys/syscall.h>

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
