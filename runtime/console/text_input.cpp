#include "console/text_input.h"

#include <algorithm>
#include <bit>

#include "base/digit_words.h"
#include "base/short_text.h"
#include "console/io_result.h"
#include "numbers/integer_token.h"
#include "numbers/real_token.h"

namespace {

bool exhausted(const TextChannel& channel)
{
    return channel.pos >= channel.count;
}

std::uint8_t current(const TextChannel& channel)
{
    return channel.buffer[channel.pos];
}

bool prepare_read(TextChannel& channel)
{
    if (!channel_usable(channel, channel_mode::input)) return false;
    if (exhausted(channel)) fill_buffer(channel);
    return io_result == 0;
}

// The position of the first byte of 32 or less (a blank or the mark) from
// `from` on, or the fill's end: eight bytes at a time while eight are left,
// so that a token's length costs no branch. In a word, a byte b < 33 sets the
// high bit of (b - 33) & ~b; bytes above it may be marked too, through the
// borrow, but the lowest mark is always a true one.
std::uint32_t blank_at_or_after(const TextChannel& channel, std::uint32_t from)
{
    for (; from + 8 <= channel.count; from += 8) {
        const std::uint64_t word = load_word(channel.buffer + from);
        const std::uint64_t marks = (word - 33 * byte_ones) & ~word & (0x80 * byte_ones);
        if (marks != 0) return from + static_cast<std::uint32_t>(std::countr_zero(marks)) / 8;
    }
    while (from < channel.count && channel.buffer[from] > 32) ++from;
    return from;
}

// What came before the token.
enum class token_start : std::uint8_t {
    token,        // a token's first byte
    nothing,      // the mark, or the end of input before any blank
    blanks_ended, // blanks, then the end of input
};

// Skips the blanks (any byte up to 32 except the mark, which stays) and takes
// the token after them: its bytes up to a blank or the mark, at most 255,
// refilling as soon as a fill is used up, so that blanks and tokens go on
// across fills. The token is in place when it lies within the fill, before
// its end, as it nearly always does; otherwise its bytes are collected.
[[gnu::always_inline]] inline std::string_view take_token(TextChannel& channel,
                                                          short_text& collected, token_start& start)
{
    start = token_start::nothing;
    if (exhausted(channel) || current(channel) == end_of_input_mark) return {};
    while (current(channel) <= 32) {
        ++channel.pos;
        if (exhausted(channel)) fill_buffer(channel);
        if (exhausted(channel)) {
            start = token_start::blanks_ended;
            return {};
        }
        if (current(channel) == end_of_input_mark) return {};
    }
    start = token_start::token;
    for (;;) {
        // A run of the fill; its first byte is a token's.
        const std::uint32_t begin = channel.pos;
        const std::uint32_t room = short_text::capacity - collected.length;
        const std::uint32_t end = std::min(blank_at_or_after(channel, begin + 1), begin + room);
        const char* bytes = reinterpret_cast<const char*>(channel.buffer + begin);
        channel.pos = end;
        if (collected.length == 0 && end < channel.count) return {bytes, end - begin};
        collected.append(std::string_view(bytes, end - begin));
        if (exhausted(channel)) fill_buffer(channel);
        if (collected.length == short_text::capacity || exhausted(channel) ||
            current(channel) <= 32)
            return collected.view();
    }
}

} // namespace

// The reads in full, for every case: blanks and the end of input, tokens that
// run to the fill's end or across fills, tokens of any shape. The token
// taking and the fill are inline here, so that the first return after the
// system call is this routine's own.
std::int64_t read_integer_in_full(TextChannel& channel)
{
    if (!prepare_read(channel)) return 0;
    short_text collected;
    token_start start;
    const std::string_view token = take_token(channel, collected, start);
    // Nothing to read (end of input, or the mark) is no error for an integer.
    if (start != token_start::token) return 0;
    std::int64_t value = 0;
    if (!parse_integer(token, value)) {
        io_result = 106;
        return 0;
    }
    return value;
}

double read_real_in_full(TextChannel& channel)
{
    if (!prepare_read(channel)) return 0.0;
    short_text collected;
    token_start start;
    const std::string_view token = take_token(channel, collected, start);
    // Blanks or line ends were taken before the input ended: zero, no error.
    if (start == token_start::blanks_ended) return 0.0;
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
void skip_line_in_full(TextChannel& channel)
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
