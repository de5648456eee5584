// Reading numbers and lines from an input channel. One number per input
// line: a read takes one token, skip_line discards the rest of the line.
//
// Like the write statements, each runs inline in its common case, which
// makes no call: nothing pending, the channel open for input, and a token of
// the common shape that starts at pos and ends within the fill, read in place
// in one pass over the fill's bytes (numbers/common_*_token.h), or for
// skip_line an LF or CR LF at pos. Every other case is its routine in full
// (text_input.cpp), from the same place.
#pragma once

#include <cstdint>

#include "console/io_result.h"
#include "console/text_channel.h"
#include "numbers/common_integer_token.h"
#include "numbers/common_real_token.h"

inline constexpr std::uint8_t end_of_input_mark = 26;
inline constexpr std::uint8_t line_feed = 10;
inline constexpr std::uint8_t carriage_return = 13;

std::int64_t read_integer_in_full(TextChannel& channel);
double read_real_in_full(TextChannel& channel);
void skip_line_in_full(TextChannel& channel);

namespace text_input_detail {

// A token's first byte at pos, nothing pending, the channel open for input.
inline bool token_at_pos(const TextChannel& channel)
{
    return io_result == 0 && channel.mode == channel_mode::input && channel.pos < channel.count &&
           channel.buffer[channel.pos] > 32;
}

// The token read in place from pos is whole when the byte that stopped it is
// a blank (or the mark) within the fill: at the fill's end the next fill
// could continue it.
inline bool ends_in_fill(const TextChannel& channel, const char* token_end)
{
    const char* const fill_end = reinterpret_cast<const char*>(channel.buffer) + channel.count;
    return token_end != nullptr && token_end < fill_end &&
           static_cast<unsigned char>(*token_end) <= 32;
}

inline std::uint32_t place_in_fill(const TextChannel& channel, const char* p)
{
    return static_cast<std::uint32_t>(p - reinterpret_cast<const char*>(channel.buffer));
}

} // namespace text_input_detail

inline std::int64_t read_integer(TextChannel& channel)
{
    using namespace text_input_detail;
    if (token_at_pos(channel)) [[likely]] {
        const char* const bytes = reinterpret_cast<const char*>(channel.buffer);
        const common_integer common =
            read_common_integer(bytes + channel.pos, bytes + channel.count);
        if (ends_in_fill(channel, common.end)) [[likely]] {
            channel.pos = place_in_fill(channel, common.end);
            return common.value;
        }
    }
    return read_integer_in_full(channel);
}

inline double read_real(TextChannel& channel)
{
    using namespace text_input_detail;
    if (token_at_pos(channel)) [[likely]] {
        const char* const bytes = reinterpret_cast<const char*>(channel.buffer);
        const common_real common = read_common_real(bytes + channel.pos, bytes + channel.count);
        if (ends_in_fill(channel, common.end)) [[likely]] {
            channel.pos = place_in_fill(channel, common.end);
            return common.value;
        }
    }
    return read_real_in_full(channel);
}

// A line ends at LF, at CR LF or at a CR alone, also when the CR and the LF
// come in different fills.
inline void skip_line(TextChannel& channel)
{
    if (io_result == 0 && channel.mode == channel_mode::input && channel.pos < channel.count)
        [[likely]] {
        const std::uint8_t c = channel.buffer[channel.pos];
        if (c == line_feed) {
            ++channel.pos;
            return;
        }
        if (c == carriage_return && channel.pos + 1 < channel.count &&
            channel.buffer[channel.pos + 1] == line_feed) {
            channel.pos += 2;
            return;
        }
    }
    skip_line_in_full(channel);
}
