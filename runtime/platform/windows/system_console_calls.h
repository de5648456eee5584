// The console's read and write on Windows: calls of ReadFile and WriteFile,
// out of line in console_calls.cpp. A read that gets no bytes from a console
// first gives a Ctrl+C's default action its moment (console_read.h).
#pragma once

read_outcome system_read(system_handle handle, std::uint8_t* buffer, std::uint32_t size);
std::int64_t system_write(system_handle handle, const std::uint8_t* bytes, std::uint32_t size);
