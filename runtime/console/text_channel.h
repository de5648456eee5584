// Buffered text channels on the standard handles, and writing to them.
// Operations report failures only through io_result, and do nothing while it
// is non-zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/digit_words.h"
#include "console/io_result.h"
#include "platform/console_calls.h"
#include "platform/standard_handles.h"

inline constexpr std::uint32_t channel_buffer_size = 256;

enum class channel_mode : std::uint8_t { closed, input, output };

struct TextChannel {
    system_handle handle = -1;
    channel_mode mode = channel_mode::closed;
    std::uint8_t buffer[channel_buffer_size];
    std::uint32_t pos = 0;   // input: next byte to take; output: bytes waiting
    std::uint32_t count = 0; // input: valid bytes of the last fill
};

// What end_write_line writes on every channel: CR LF.
inline constexpr std::uint8_t line_end[] = {13, 10};
inline constexpr std::uint8_t line_end_length = sizeof line_end;

// The five channels on the three standard handles; owned by text_channel.cpp.
extern TextChannel standard_input;
extern TextChannel standard_output;
extern TextChannel error_output;
extern TextChannel report_on_output; // the report stream on standard output
extern TextChannel report_on_error;  // the report stream on standard error

// The checks every read or write makes first: no earlier failure, the
// channel open, and open for `wanted` (103 closed, 104 not open for input,
// 105 not open for output). False, with io_result set, when the operation
// must not happen.
// Inline: every read starts with it.
inline bool channel_usable(const TextChannel& channel, channel_mode wanted)
{
    if (io_result != 0) return false;
    if (channel.mode == channel_mode::closed) {
        io_result = 103;
        return false;
    }
    if (channel.mode != wanted) {
        io_result = wanted == channel_mode::input ? 104 : 105;
        return false;
    }
    return true;
}

void open_standard_channels();
void open_channel(TextChannel& channel, system_handle handle, channel_mode mode);

// One system read of up to 256 bytes into the buffer. Inline, so that the
// read's own routine makes the system call: the returns after a system call
// are the costly ones, and this way there is one fewer.
inline void fill_buffer(TextChannel& channel)
{
    const read_outcome outcome = system_read(channel.handle, channel.buffer, channel_buffer_size);
    channel.count = outcome.count;
    channel.pos = 0;
    if (outcome.error != 0) io_result = outcome.error;
}
// One system write of the waiting bytes; they are dropped in any case. Inline,
// so that a write statement's end calls the system write directly.
inline void write_out(TextChannel& channel)
{
    if (channel.pos > 0) {
        const std::int64_t written = system_write(channel.handle, channel.buffer, channel.pos);
        if (written != static_cast<std::int64_t>(channel.pos)) io_result = 101;
    }
    channel.pos = 0;
}

// The write statements' operations. Each runs inline when nothing is wrong
// and its bytes fit in the buffer, which is nearly always, and otherwise
// calls its whole routine below, which makes every check.
void write_text(TextChannel& channel, std::int32_t width, std::string_view text);
void write_integer(TextChannel& channel, std::int32_t width, std::int64_t value);
void end_write(TextChannel& channel);
void end_write_line(TextChannel& channel);
void flush_channel(TextChannel& channel);

void write_text_in_full(TextChannel& channel, std::int32_t width, std::string_view text);
void write_integer_in_full(TextChannel& channel, std::int32_t width, std::int64_t value);
void end_write_line_in_full(TextChannel& channel);

// True when a write of `size` bytes can go straight into the buffer.
inline bool fits_at_once(const TextChannel& channel, std::size_t size)
{
    return io_result == 0 && channel.mode == channel_mode::output &&
           size <= channel_buffer_size - channel.pos;
}

inline void write_text(TextChannel& channel, std::int32_t width, std::string_view text)
{
    if (width <= 0 && fits_at_once(channel, text.size())) [[likely]] {
        std::memcpy(channel.buffer + channel.pos, text.data(), text.size());
        channel.pos += static_cast<std::uint32_t>(text.size());
        return;
    }
    write_text_in_full(channel, width, text);
}

inline void write_integer(TextChannel& channel, std::int32_t width, std::int64_t value)
{
    // Up to 18 digits, and the 8 bytes past them that the digit writer uses.
    if (width <= 1 && value >= 0 && value < 1000000000000000000 && fits_at_once(channel, 26))
        [[likely]] {
        const int length =
            write_decimal_digits(reinterpret_cast<char*>(channel.buffer + channel.pos),
                                 static_cast<std::uint64_t>(value));
        channel.pos += static_cast<std::uint32_t>(length);
        return;
    }
    write_integer_in_full(channel, width, value);
}

// Every output channel is on a standard handle, console, file or pipe alike,
// and writes its waiting bytes out at the end of each write statement; an
// input channel never writes.
inline void end_write(TextChannel& channel)
{
    if (channel.mode == channel_mode::output) write_out(channel);
}

inline void end_write_line(TextChannel& channel)
{
    if (fits_at_once(channel, line_end_length)) [[likely]] {
        std::memcpy(channel.buffer + channel.pos, line_end, line_end_length);
        channel.pos += line_end_length;
        end_write(channel);
        return;
    }
    end_write_line_in_full(channel);
}
