// An input channel whose fills are chosen by the test: each chunk written to
// a SOCK_SEQPACKET socket arrives as exactly one system read.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "console/text_channel.h"
#include "core/io_result.h"

class InputFills : public testing::Test {
  protected:
    TextChannel channel;
    int writer = -1;

    // Opens the channel on chunks that arrive one fill each, then end of input.
    void feed(std::initializer_list<std::string> chunks)
    {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
        for (const std::string& chunk : chunks)
            ASSERT_EQ(write(pair[1], chunk.data(), chunk.size()),
                      static_cast<ssize_t>(chunk.size()));
        close(pair[1]);
        open_channel(channel, pair[0], channel_mode::input);
    }

    void SetUp() override { io_result = 0; }
    void TearDown() override
    {
        if (channel.handle >= 0) close(channel.handle);
        io_result = 0;
    }
};
