// The console's reads and writes on Windows: ReadFile and WriteFile, and what
// follows a read that delivered nothing (the end of input, a Ctrl+C's grace,
// the error's translation), as Linux's console_calls.cpp holds what follows
// a failed call there.
#include "platform/console_calls.h"

#include <windows.h>

#include "platform/system_error.h"
#include "platform/windows/console_read.h"

namespace {

HANDLE handle_of(system_handle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

bool read_file(system_handle handle, std::uint8_t* buffer, std::uint32_t size, std::uint32_t* count)
{
    DWORD delivered = 0;
    const bool read = ReadFile(handle_of(handle), buffer, size, &delivered, nullptr);
    *count = delivered;
    return read;
}

std::uint32_t last_error()
{
    return GetLastError();
}

bool is_console(system_handle handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle_of(handle), &mode);
}

void wait(std::uint32_t milliseconds)
{
    Sleep(milliseconds);
}

} // namespace

const read_calls system_read_calls = {read_file, last_error, is_console, wait};

read_outcome read_through(const read_calls& calls, system_handle handle, std::uint8_t* buffer,
                          std::uint32_t size)
{
    std::uint32_t count = 0;
    const bool read = calls.read(handle, buffer, size, &count);
    if (read && count > 0) return {count, 0};
    const std::uint32_t failure = read ? 0 : calls.last_error();
    // The writing end of the pipe was closed: the end of input.
    if (failure == ERROR_BROKEN_PIPE) return {0, 0};
    // No bytes from a console, also a read aborted by Ctrl+C: the default
    // action of an interrupt is given its moment to end the process first.
    const bool cut = failure == 0 || failure == ERROR_OPERATION_ABORTED;
    if (cut && calls.is_console(handle)) {
        calls.wait(interrupt_grace_milliseconds);
        return {0, 0};
    }
    if (failure == 0) return {0, 0};
    return {0, translate_system_error(static_cast<int>(failure))};
}

read_outcome system_read(system_handle handle, std::uint8_t* buffer, std::uint32_t size)
{
    return read_through(system_read_calls, handle, buffer, size);
}

std::int64_t system_write(system_handle handle, const std::uint8_t* bytes, std::uint32_t size)
{
    DWORD count = 0;
    if (!WriteFile(handle_of(handle), bytes, size, &count, nullptr)) return -1;
    return count;
}
