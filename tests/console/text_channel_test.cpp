/*
 * Checks how an output channel groups, pads and sends its text, and which code each refusal or
 * failure leaves in io_result. The fixture opens the channel on one end of a socket pair; a test
 * adds text and integers, ends the statement, then takes the records from the other end and
 * compares them. The remaining tests open their own channels to provoke failures. io_result is
 * shared by all of them, and a pending code turns later writes into no-ops, so it is set back to 0
 * around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "console/io_result.h"
#include "console/text_channel.h"

namespace {

// An output channel on a SOCK_SEQPACKET socket: every system write arrives
// as one record, so the test sees how the bytes were grouped.
class OutputWrites : public testing::Test {
  protected:
    TextChannel channel;
    int reader = -1;

    void SetUp() override
    {
        io_result = 0;
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
        reader = pair[0];
        open_channel(channel, pair[1], channel_mode::output);
    }
    void TearDown() override
    {
        close(reader);
        close(channel.handle);
        io_result = 0;
    }

    // Takes the records queued so far, oldest first, and leaves the queue empty, so a second call
    // returns just what was sent in between. MSG_DONTWAIT makes recv return -1 on an empty queue,
    // which ends the loop instead of blocking.
    std::vector<std::string> writes()
    {
        std::vector<std::string> records;
        char buffer[1024];
        for (;;) {
            ssize_t n = recv(reader, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0) return records;
            records.emplace_back(buffer, static_cast<std::size_t>(n));
        }
    }
};

TEST_F(OutputWrites, EachStatementIsOneSystemWrite)
{
    write_text(channel, 0, "nombre de lignes de A : ");
    // The text is still in the channel's buffer here; ending the statement is what sends it.
    EXPECT_TRUE(writes().empty());
    end_write(channel);
    write_text(channel, 0, "valeur numero ");
    write_integer(channel, 0, 10);
    write_text(channel, 0, " = ");
    end_write_line(channel);
    EXPECT_EQ(writes(),
              (std::vector<std::string>{"nombre de lignes de A : ", "valeur numero 10 = \r\n"}));
    EXPECT_EQ(io_result, 0);
}

TEST_F(OutputWrites, LongStatementLeavesIn256ByteWrites)
{
    // The 300 bytes split into 256 and 44, and the line end joins the second part, making a record
    // of 46 bytes.
    const std::string text(300, 'x');
    write_text(channel, 0, text);
    end_write_line(channel);
    EXPECT_EQ(writes(), (std::vector<std::string>{text.substr(0, 256), text.substr(256) + "\r\n"}));
}

TEST_F(OutputWrites, FieldWidthPadsWithBlanksFirst)
{
    // Width 5 leaves two blanks before the three letters. A negative width, or one smaller than
    // the text, adds nothing and cuts nothing.
    write_text(channel, 5, "abc");
    write_text(channel, 0, "|");
    write_text(channel, -4, "abc");
    write_text(channel, 2, "abc");
    end_write(channel);
    EXPECT_EQ(writes(), (std::vector<std::string>{"  abc|abcabc"}));
}

TEST_F(OutputWrites, IntegersInDecimalWithoutPadding)
{
    // INT64_MIN has no positive counterpart in 64 bits, so a conversion that simply negates the
    // value would overflow on it.
    const std::int64_t values[] = {0, 7, -2147483648, INT64_MIN, INT64_MAX};
    for (std::int64_t v : values) {
        write_integer(channel, 0, v);
        write_text(channel, 0, ";");
    }
    // The sign counts towards the width: 4 less the two characters of -7 gives two blanks.
    write_integer(channel, 4, -7);
    end_write(channel);
    EXPECT_EQ(writes(), (std::vector<std::string>{
                            "0;7;-2147483648;-9223372036854775808;9223372036854775807;  -7"}));
}

TEST(OutputFailures, FailedWriteIs101AndDropsTheBytes)
{
    io_result = 0;
    TextChannel channel;
    // Opening /dev/full succeeds but every write to it fails for lack of space, so the failure
    // comes when the statement ends.
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    open_channel(channel, full, channel_mode::output);
    write_text(channel, 0, "lost");
    end_write(channel);
    EXPECT_EQ(io_result, 101);
    EXPECT_EQ(channel.pos, 0u);
    // While the result is pending every write does nothing.
    write_text(channel, 0, "more");
    EXPECT_EQ(channel.pos, 0u);
    close(full);
    io_result = 0;
}

// An input channel's position is the next byte to take, not bytes waiting:
// ending a write statement on it writes nothing and reports nothing.
TEST(OutputFailures, EndWriteOnAnInputChannelWritesNothing)
{
    io_result = 0;
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
    TextChannel input;
    open_channel(input, pair[1], channel_mode::input);
    // Sets the channel up by hand as if a fill had brought three bytes and one had been taken:
    // count is the end of the bytes, pos the next one.
    std::memcpy(input.buffer, "12\n", 3);
    input.count = 3;
    input.pos = 1;
    end_write(input);
    char byte;
    EXPECT_EQ(recv(pair[0], &byte, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(input.pos, 1u);
    EXPECT_EQ(io_result, 0);
    close(pair[0]);
    close(pair[1]);
}

TEST(OutputFailures, WritesOnAnInputOrClosedChannelAreRefused)
{
    io_result = 0;
    TextChannel input;
    open_channel(input, 0, channel_mode::input);
    write_text(input, 0, "x");
    EXPECT_EQ(io_result, 105);
    io_result = 0;
    // A channel that was never opened counts as closed, which gives 103 rather than the 105 of a
    // wrong mode.
    TextChannel closed;
    end_write_line(closed);
    EXPECT_EQ(io_result, 103);
    io_result = 0;
    // Unlike end_write, which stays silent on an input channel, an explicit flush reports 105.
    flush_channel(input);
    EXPECT_EQ(io_result, 105);
    io_result = 0;
}

} // namespace
