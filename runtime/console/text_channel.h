// Buffered text channels on the standard handles, and writing to them.
// Operations report failures only through io_result, and do nothing while it
// is non-zero.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

inline constexpr std::uint32_t channel_buffer_size = 256;

enum class channel_mode : std::uint8_t { closed, input, output };

struct TextChannel {
    system_handle handle = -1;
    channel_mode mode = channel_mode::closed;
    std::uint8_t buffer[channel_buffer_size];
    std::uint32_t pos = 0;   // input: next byte to take; output: bytes waiting
    std::uint32_t count = 0; // input: valid bytes of the last fill
    std::uint8_t line_end[3] = {13, 10, 0};
    std::uint8_t line_end_length = 2;
    bool write_through = false;
};

// The five channels on the three standard handles; owned by text_channel.cpp.
extern TextChannel standard_input;
extern TextChannel standard_output;
extern TextChannel error_output;
extern TextChannel report_on_output; // the report stream on standard output
extern TextChannel report_on_error;  // the report stream on standard error

void open_standard_channels();
void open_channel(TextChannel& channel, system_handle handle, channel_mode mode);

// One system read of up to 256 bytes into the buffer.
void fill_buffer(TextChannel& channel);
// One system write of the waiting bytes; they are dropped in any case.
void write_out(TextChannel& channel);

void write_text(TextChannel& channel, std::int32_t width, std::string_view text);
void write_integer(TextChannel& channel, std::int32_t width, std::int64_t value);
void end_write(TextChannel& channel);
void end_write_line(TextChannel& channel);
void flush_channel(TextChannel& channel);
