// The standard handles on Windows: GetStdHandle, ReadFile and WriteFile.
// The frame installs no console control handler: Ctrl+C and Ctrl+Break take
// Windows' default action.
#include "platform/process_start.h"
#include "platform/standard_handles.h"

#include <windows.h>

#include "platform/console_calls.h"
#include "platform/system_error.h"
#include "platform/windows/console_read.h"

namespace {

constexpr DWORD standard_ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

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

system_handle standard_handle(int which)
{
    return reinterpret_cast<system_handle>(GetStdHandle(standard_ids[which]));
}

bool is_standard_handle(system_handle handle)
{
    for (int which = 0; which < 3; ++which)
        if (handle == standard_handle(which)) return true;
    return false;
}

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

// Windows error numbers to run-time error numbers: the device errors 19-31
// become 150-162, a sharing violation, a directory that is not empty and a
// name that already exists are "access denied" (5), a full disk is 101 and a
// file name that is too long is 3. Every other number is passed on as itself.
std::uint16_t translate_system_error(int error_number)
{
    if (error_number >= 19 && error_number <= 31)
        return static_cast<std::uint16_t>(error_number + 131);
    switch (error_number) {
    case 32:
    case 145:
    case 183:
        return 5;
    case 112:
        return 101;
    case 206:
        return 3;
    default:
        return static_cast<std::uint16_t>(error_number);
    }
}

// A write into a closed pipe fails with an error number on Windows; nothing
// to prepare.
void prepare_standard_streams() {}
