#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "channel_fixture.h"
#include "console/text_input.h"

namespace {

// One integer read per line, each followed by skip_line: the value and code.
struct count_case {
    const char* line;
    std::int64_t value;
    std::uint16_t code;
};

const count_case count_cases[] = {
    {"3\n", 3, 0},
    {" 3 \n", 3, 0},
    {"3 4\n", 3, 0},
    {"12\t34\n", 12, 0},
    {"3x\n", 0, 106},
    {"3!\n", 0, 106}, // "!", byte 33, is the first that is no blank
    {"\n\n \t \n5\n", 5, 0},
    {"", 0, 0},
    // Only blanks and line ends before the end of input: the end, not a token.
    {" \t\r\n\n", 0, 0},
    {"\x1a"
     "5\n",
     0, 0},
    {"7", 7, 0},
    // 19 digits at most are read as they stand; more go by the full rules.
    {"0000000000000000007\n", 7, 0},
    {"00000000000000000007\n", 7, 0},
    {"-9223372036854775808\n", INT64_MIN, 0},
    {"99999999999999999999\n", 0, 106},
    {"$1F\n", 31, 0},
};

using IntegerRead = InputFills;

// Each line read first, where the read fills the channel, and after a line
// already in the same fill, where the read finds its token in place.
TEST_F(IntegerRead, TakesOneTokenPerLine)
{
    for (const count_case& c : count_cases)
        for (const std::string before : {"", "0\n"}) {
            feed({before + c.line});
            if (!before.empty()) {
                read_integer(channel);
                skip_line(channel);
            }
            EXPECT_EQ(read_integer(channel), c.value) << before << c.line;
            EXPECT_EQ(io_result, c.code) << before << c.line;
            io_result = 0;
            close(channel.handle);
            channel.handle = -1;
        }
}

TEST_F(IntegerRead, RestOfLineIsDiscarded)
{
    feed({"1 2 3\n4\n"});
    EXPECT_EQ(read_integer(channel), 1);
    // Without this skip the next read would take the 2 on the same line.
    skip_line(channel);
    EXPECT_EQ(read_integer(channel), 4);
    EXPECT_EQ(io_result, 0);
}

TEST_F(IntegerRead, TokenSplitAcrossFillsIsOneToken)
{
    feed({"12", "34\n"});
    EXPECT_EQ(read_integer(channel), 1234);
}

TEST_F(IntegerRead, MarkStaysForEveryLaterRead)
{
    feed({"\x1a"
          "5\n"});
    // The mark is not used up by a read or a skip, so the 5 behind it is never reached.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read_integer(channel), 0);
        skip_line(channel);
    }
    EXPECT_EQ(io_result, 0);
    // The same mark that gives an integer read 0 without a code is invalid for a real.
    EXPECT_EQ(read_real(channel), 0.0);
    EXPECT_EQ(io_result, 106);
}

TEST_F(IntegerRead, OnlyTheFirst255BytesOfATokenCount)
{
    // The 7 is byte 256 of the token and is dropped, so the value is that of 255 zeros.
    feed({std::string(255, '0') + "7", "\n9\n"});
    EXPECT_EQ(read_integer(channel), 0);
    EXPECT_EQ(io_result, 0);
    skip_line(channel);
    EXPECT_EQ(read_integer(channel), 9);
}

TEST_F(IntegerRead, InvalidTokenLeavesTheRestOfTheLine)
{
    feed({"3x 4\n5\n"});
    EXPECT_EQ(read_integer(channel), 0);
    EXPECT_EQ(io_result, 106);
    io_result = 0;
    // The invalid token was taken whole, x included, and the position stands on the blank before
    // the 4.
    EXPECT_EQ(channel.buffer[channel.pos], ' ');
}

using RealRead = InputFills;

// One real read per line, each followed by skip_line: the value and code.
struct real_line_case {
    const char* line;
    double value;
    std::uint16_t code;
};

const real_line_case real_line_cases[] = {
    {"2.5\n", 2.5, 0},
    {"-0.125\r\n", -0.125, 0},
    {"12345678901234567890123\n", 1234567890123456789e4, 0},
    {"1e-5 7\n", 1e-5, 0},
    {"2.5\x1a", 2.5, 0},
    {"  2.5\n", 2.5, 0},
    {"inf\n", HUGE_VAL, 0},
    {"2,5\n", 0.0, 106},
    {"2.5!\n", 0.0, 106},
    {"1e\n", 0.0, 106},
    {"1e+\n", 1.0, 0},
    {"-\n", 0.0, 106},
    {"2.5", 2.5, 0}, // at the end of the input, which the read meets
};

TEST_F(RealRead, TakesOneTokenPerLine)
{
    for (const real_line_case& c : real_line_cases)
        for (const std::string before : {"", "0\n"}) {
            feed({before + c.line});
            if (!before.empty()) {
                read_real(channel);
                skip_line(channel);
            }
            const double value = read_real(channel);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value))
                << before << c.line;
            EXPECT_EQ(io_result, c.code) << before << c.line;
            io_result = 0;
            close(channel.handle);
            channel.handle = -1;
        }
}

// Lines whose tokens and line ends meet the fill's end at every place: a
// token cut by it or ending just before it, a CR before it and its LF after.
TEST_F(RealRead, EverySplitIntoTwoFillsReadsTheSame)
{
    const std::string text = "2.5\r\n-0.125\n12345678901234567890123\r\n1e5 x\n\n7.75\n0.1";
    const double expected[] = {2.5, -0.125, 1234567890123456789e4, 1e5, 7.75, 0.1};
    for (std::size_t split = 1; split < text.size(); ++split) {
        feed({text.substr(0, split), text.substr(split)});
        for (const double e : expected) {
            EXPECT_EQ(read_real(channel), e) << "split at " << split;
            skip_line(channel);
        }
        EXPECT_EQ(io_result, 0) << "split at " << split;
        io_result = 0;
        close(channel.handle);
        channel.handle = -1;
    }
}

TEST_F(RealRead, TokenOf255BytesInTheFill)
{
    feed({"1" + std::string(254, '0') + "\n", "3\n"});
    EXPECT_EQ(read_real(channel), 1e254);
    skip_line(channel);
    EXPECT_EQ(read_real(channel), 3.0);
    EXPECT_EQ(io_result, 0);
}

TEST_F(RealRead, EndOfInputRules)
{
    // Nothing at all, or the mark first (after blanks or not): invalid.
    feed({});
    EXPECT_EQ(read_real(channel), 0.0);
    EXPECT_EQ(io_result, 106);
    io_result = 0;
    // Each feed overwrites the handle, so it is closed by hand between cases; TearDown closes the
    // last one.
    close(channel.handle);

    feed({"\x1a"});
    read_real(channel);
    EXPECT_EQ(io_result, 106);
    io_result = 0;
    close(channel.handle);

    feed({"  \n", "\x1a"});
    read_real(channel);
    EXPECT_EQ(io_result, 106);
    io_result = 0;
    close(channel.handle);

    // Line ends taken first, then the end: zero without a code.
    feed({"\n", "\r\n"});
    const double value = read_real(channel);
    // Compares the bits because -0.0 equals 0.0 in an ordinary comparison; only positive zero has
    // all bits clear.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), 0u);
    EXPECT_EQ(io_result, 0);
}

TEST_F(RealRead, EmptyLinesAreSkippedAcrossFills)
{
    feed({"\n", "  \n", "2.5\n"});
    EXPECT_EQ(read_real(channel), 2.5);
    EXPECT_EQ(io_result, 0);
}

TEST_F(RealRead, LongTokenKeepsItsFirst255Bytes)
{
    // The token is a 1 and 299 zeros; its first 255 bytes are the 1 and 254 zeros, hence 1e254.
    feed({"1" + std::string(299, '0') + "\n"});
    EXPECT_EQ(read_real(channel), 1e254);
    EXPECT_EQ(io_result, 0);
}

using LineSkip = InputFills;

TEST_F(LineSkip, LineEndsAreLfCrLfAndCrAlone)
{
    // If a CR alone did not end a line, the skip after 3 would run on through the 4. The line of 4
    // has its CR and LF in different fills.
    feed({"1 a\n2 b\r\n3 c\r4 d\r", "\n5\n"});
    for (int expected = 1; expected <= 5; ++expected) {
        EXPECT_EQ(read_integer(channel), expected);
        skip_line(channel);
    }
    EXPECT_EQ(io_result, 0);
}

TEST_F(LineSkip, CrLfIsOneLineEnd)
{
    feed({"1\r\nignored\r\n8\r\n"});
    EXPECT_EQ(read_integer(channel), 1);
    skip_line(channel);
    skip_line(channel);
    EXPECT_EQ(read_integer(channel), 8);
    EXPECT_EQ(io_result, 0);
}

TEST_F(LineSkip, CrAtTheEndOfAFillThenLfIsOneLineEnd)
{
    feed({"1\r", "\n", "2\n"});
    EXPECT_EQ(read_integer(channel), 1);
    skip_line(channel);
    EXPECT_EQ(read_integer(channel), 2);
}

TEST_F(LineSkip, AtTheEndOfInputReturnsAtOnce)
{
    // No line end follows the 7, so both skips meet the end of input and must return without an
    // error.
    feed({"7"});
    EXPECT_EQ(read_integer(channel), 7);
    skip_line(channel);
    skip_line(channel);
    EXPECT_EQ(io_result, 0);
}

TEST_F(LineSkip, WaitsForOneLineOnItsOwn)
{
    feed({"ignored line\n", "8\n"});
    // Nothing has been read yet, so the skip has to fetch the first fill itself.
    skip_line(channel);
    EXPECT_EQ(read_integer(channel), 8);
}

TEST(InputFailures, ReadFailureIsTranslated)
{
    io_result = 0;
    TextChannel channel;
    open_channel(channel, 987, channel_mode::input); // not an open descriptor
    EXPECT_EQ(read_integer(channel), 0);
    // The system's error for a bad descriptor comes out as code 6, not as the errno value.
    EXPECT_EQ(io_result, 6);
    io_result = 0;
}

// A standard input whose connection its peer reset ends as the input does.
TEST(InputFailures, ConnectionResetIsTheEndOfInput)
{
    char byte;
    // The reset shows on a raw read of a first connection: ECONNRESET.
    const int probe = reset_connection();
    if (probe < 0) GTEST_SKIP() << "no TCP connection on the loopback interface";
    errno = 0;
    ASSERT_EQ(read(probe, &byte, 1), -1);
    ASSERT_EQ(errno, ECONNRESET);
    close(probe);

    io_result = 0;
    TextChannel channel;
    // A socket reports its reset to one read only, and the probe's has been used up, so the
    // channel gets a fresh connection.
    open_channel(channel, reset_connection(), channel_mode::input);
    ASSERT_GE(channel.handle, 0);
    EXPECT_EQ(read_integer(channel), 0);
    EXPECT_EQ(io_result, 0);
    skip_line(channel);
    EXPECT_EQ(io_result, 0);
    // The channel's read took the reset: only the plain end is left.
    EXPECT_EQ(read(channel.handle, &byte, 1), 0);
    close(channel.handle);
    io_result = 0;
}

TEST(InputFailures, ReadsOnAnOutputOrClosedChannelAreRefused)
{
    io_result = 0;
    TextChannel output;
    // The mode decides here: an output channel gives 104, while the channel below that was never
    // opened gives 103.
    open_channel(output, 1, channel_mode::output);
    read_integer(output);
    EXPECT_EQ(io_result, 104);
    io_result = 0;
    TextChannel closed;
    skip_line(closed);
    EXPECT_EQ(io_result, 103);
    io_result = 0;
}

TEST(InputFailures, NothingHappensWhileAResultIsPending)
{
    TextChannel closed;
    // Reading a closed channel would set 103 by itself, so a 42 that stays shows that the pending
    // result is checked first.
    io_result = 42;
    EXPECT_EQ(read_integer(closed), 0);
    EXPECT_EQ(read_real(closed), 0.0);
    skip_line(closed);
    EXPECT_EQ(io_result, 42);
    io_result = 0;
}

} // namespace

// The reads take a token in place only when it starts at pos and the byte
// that stops it is a blank within the fill; every other case is the full
// way's, which gives the same values but not at the same speed.
TEST(TokenInPlace, OnlyAtAStartAndUpToABlankWithinTheFill)
{
    using namespace text_input_detail;
    TextChannel channel;
    channel.mode = channel_mode::input;
    const char text[] = "25 7!";
    std::memcpy(channel.buffer, text, 5);
    channel.buffer[5] = '9'; // a stale byte past the fill
    channel.count = 5;
    io_result = 0;
    const char* const bytes = reinterpret_cast<const char*>(channel.buffer);
    const struct {
        std::uint32_t pos;
        bool token;
    } starts[] = {{0, true}, {2, false}, {3, true}, {5, false}};
    for (const auto& s : starts) {
        channel.pos = s.pos;
        EXPECT_EQ(token_at_pos(channel), s.token) << s.pos;
    }
    EXPECT_TRUE(ends_in_fill(channel, bytes + 2));  // at the blank
    EXPECT_FALSE(ends_in_fill(channel, bytes + 4)); // at "!"
    EXPECT_FALSE(ends_in_fill(channel, bytes + 5)); // at the fill's end
    EXPECT_FALSE(ends_in_fill(channel, nullptr));   // a shape left to the full rules
}
