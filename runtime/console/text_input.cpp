#include "console/text_input.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/short_text.h"
#include "core/io_result.h"
#include "numbers/integer_token.h"
#include "numbers/real_token.h"

namespace {

constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t carriage_return = 13;

bool exhausted(const TextChannel& channel)
{
    return channel.pos >= channel.count;
}

std::uint8_t current(const TextChannel& channel)
{
    return channel.buffer[channel.pos];
}

// The stages the reads are built from.

bool prepare_read(TextChannel& channel)
{
    if (io_result != 0) return false;
    if (channel.mode == channel_mode::output) {
        io_result = 104;
        return false;
    }
    if (channel.mode == channel_mode::closed) {
        io_result = 103;
        return false;
    }
    if (exhausted(channel)) fill_buffer(channel);
    return io_result == 0;
}

bool next_char(TextChannel& channel, short_text* token)
{
    if (exhausted(channel)) return false;
    if (current(channel) == end_of_input_mark) return false; // the mark stays
    if (token != nullptr) token->append(static_cast<char>(current(channel)));
    ++channel.pos;
    // Refilling at once lets a token or a run of blanks go on across fills.
    if (exhausted(channel)) fill_buffer(channel);
    return true;
}

// A blank is any byte up to 32 except the end-of-input mark.
bool skip_blanks(TextChannel& channel)
{
    if (exhausted(channel)) return false;
    if (current(channel) == end_of_input_mark) return false;
    for (;;) {
        if (current(channel) > 32) return true;
        if (!next_char(channel, nullptr)) return false;
        if (exhausted(channel)) return true;
        if (current(channel) == end_of_input_mark) return true;
    }
}

// Takes bytes as next_char would, one run of the buffer at a time: a run ends
// at a blank or the mark (both 32 or less), at 255 bytes, or at the end of
// the fill, which is refilled at once when its last byte is taken.
void collect_token(TextChannel& channel, short_text& token)
{
    for (;;) {
        if (exhausted(channel) || current(channel) == end_of_input_mark) return;
        std::uint32_t end = channel.pos + 1; // the first byte is taken whatever it is
        const std::uint32_t limit =
            channel.pos + std::min<std::uint32_t>(channel.count - channel.pos,
                                                  short_text::capacity - token.length);
        while (end < limit && channel.buffer[end] > 32) ++end;
        token.append(std::string_view(reinterpret_cast<const char*>(channel.buffer + channel.pos),
                                      end - channel.pos));
        channel.pos = end;
        if (exhausted(channel)) fill_buffer(channel);
        if (token.length == short_text::capacity) return;
        if (exhausted(channel)) return;
        if (current(channel) <= 32) return;
    }
}

} // namespace

std::int64_t read_integer(TextChannel& channel)
{
    if (!prepare_read(channel)) return 0;
    short_text token;
    if (skip_blanks(channel)) {
        if (exhausted(channel)) return 0;
        if (current(channel) == end_of_input_mark) return 0;
        collect_token(channel, token);
    }
    // Nothing to read (end of input, or the mark) is no error for an integer.
    if (token.length == 0) return 0;
    std::int64_t value = 0;
    if (!parse_integer(token.view(), value)) {
        io_result = 106;
        return 0;
    }
    return value;
}

namespace {

// The position of the first byte of 32 or less from `from` on, or the fill's
// end: eight bytes at a time while eight are left, so that a token's length
// costs no branch. In a word, a byte b < 33 sets the high bit of
// (b - 33) & ~b; bytes above it may be marked too, through the borrow, but
// the lowest mark is always a true one.
std::uint32_t blank_at_or_after(const TextChannel& channel, std::uint32_t from)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    for (; from + 8 <= channel.count; from += 8) {
        std::uint64_t word;
        std::memcpy(&word, channel.buffer + from, 8);
        const std::uint64_t marks = (word - 33 * ones) & ~word & (0x80 * ones);
        if (marks != 0) return from + static_cast<std::uint32_t>(std::countr_zero(marks)) / 8;
    }
    while (from < channel.count && channel.buffer[from] > 32) ++from;
    return from;
}

// The token wholly inside the fill, after blanks that are too: from `begin`
// up to a blank before the fill's end, at most 255 bytes. Empty when the
// blanks or the token reach the fill's end, or the mark comes first; the
// stages then take them, refilling as they go.
std::string_view token_in_fill(const TextChannel& channel)
{
    const std::uint8_t* const buffer = channel.buffer;
    std::uint32_t begin = channel.pos;
    while (begin < channel.count && buffer[begin] <= 32 && buffer[begin] != end_of_input_mark)
        ++begin;
    if (begin == channel.count || buffer[begin] == end_of_input_mark) return {};
    const std::uint32_t end = blank_at_or_after(channel, begin + 1);
    if (end == channel.count || end - begin > short_text::capacity) return {};
    return {reinterpret_cast<const char*>(buffer + begin), end - begin};
}

} // namespace

double read_real(TextChannel& channel)
{
    if (!prepare_read(channel)) return 0.0;
    // The token in place when it lies within the fill, as it nearly always
    // does; otherwise the stages collect the same bytes, refilling as they go.
    short_text collected;
    std::string_view token = token_in_fill(channel);
    if (!token.empty()) {
        channel.pos = static_cast<std::uint32_t>(token.data() + token.size() -
                                                 reinterpret_cast<const char*>(channel.buffer));
    } else if (skip_blanks(channel)) {
        // Blanks or line ends were taken before the input ended: zero, no error.
        if (exhausted(channel)) return 0.0;
        collect_token(channel, collected);
        token = collected.view();
    }
    // An empty token is invalid: the input ended, or the mark stood, first.
    double value = 0.0;
    if (!parse_real(token, value)) {
        io_result = 106;
        return 0.0;
    }
    return value;
}

// A line ends at LF, at CR LF or at a CR alone, also when the CR and the LF
// come in different fills.
void skip_line(TextChannel& channel)
{
    if (!prepare_read(channel)) return;
    if (exhausted(channel)) return;
    if (current(channel) == end_of_input_mark) return;
    for (;;) {
        const std::uint8_t c = channel.buffer[channel.pos++];
        if (c == line_feed) return;
        if (exhausted(channel)) {
            fill_buffer(channel);
            if (exhausted(channel)) return;
        }
        if (current(channel) == end_of_input_mark) return;
        if (c == carriage_return) {
            if (current(channel) == line_feed) ++channel.pos;
            return;
        }
    }
}
