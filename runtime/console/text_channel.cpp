#include "console/text_channel.h"

#include <cstring>

#include "base/short_text.h"
#include "console/io_result.h"
#include "platform/console_calls.h"
#include "platform/standard_handles.h"

TextChannel standard_input;
TextChannel standard_output;
TextChannel error_output;
TextChannel report_on_output;
TextChannel report_on_error;

void open_channel(TextChannel& channel, system_handle handle, channel_mode mode)
{
    channel.handle = handle;
    channel.mode = mode;
    channel.pos = 0;
    channel.count = 0; // an input buffer starts exhausted
}

void open_standard_channels()
{
    // The report channels share handles 1 and 2 with the ordinary ones but have their own buffers,
    // so text on a handle appears in the order of the write_out calls.
    open_channel(standard_input, standard_handle(0), channel_mode::input);
    open_channel(standard_output, standard_handle(1), channel_mode::output);
    open_channel(error_output, standard_handle(2), channel_mode::output);
    open_channel(report_on_output, standard_handle(1), channel_mode::output);
    open_channel(report_on_error, standard_handle(2), channel_mode::output);
}

namespace {

bool writable(const TextChannel& channel)
{
    return channel_usable(channel, channel_mode::output);
}

void append(TextChannel& channel, const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        // 300 bytes into an empty buffer: 256 are copied and written out, 44 stay waiting.
        // write_out resets pos even when it fails, so the loop always ends.
        if (channel.pos == channel_buffer_size) write_out(channel);
        std::size_t room = channel_buffer_size - channel.pos;
        std::size_t n = size < room ? size : room;
        std::memcpy(channel.buffer + channel.pos, bytes, n);
        channel.pos += static_cast<std::uint32_t>(n);
        bytes += n;
        size -= n;
    }
}

void append_blanks(TextChannel& channel, std::size_t n)
{
    static constexpr std::uint8_t blanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    while (n > 0) {
        std::size_t chunk = n < sizeof blanks ? n : sizeof blanks;
        append(channel, blanks, chunk);
        n -= chunk;
    }
}

} // namespace

void write_text_in_full(TextChannel& channel, std::int32_t width, std::string_view text)
{
    if (!writable(channel)) return;
    // The sign test comes before the cast, which would turn a negative width into a huge one.
    // Width 5 with "-42" gives two blanks first; longer text is never cut.
    if (width > 0 && static_cast<std::size_t>(width) > text.size())
        append_blanks(channel, static_cast<std::size_t>(width) - text.size());
    append(channel, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void write_integer_in_full(TextChannel& channel, std::int32_t width, std::int64_t value)
{
    short_text text;
    if (value < 0) text.append('-');
    // The magnitude in unsigned arithmetic: -2^63 has no signed negation.
    text.append_decimal(value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                  : static_cast<std::uint64_t>(value));
    write_text_in_full(channel, width, text.view());
}

void end_write_line_in_full(TextChannel& channel)
{
    if (!writable(channel)) return;
    append(channel, line_end, line_end_length);
    end_write(channel);
}

void flush_channel(TextChannel& channel)
{
    if (!writable(channel)) return;
    write_out(channel);
}
