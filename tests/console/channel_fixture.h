// An input channel whose fills are chosen by the test: each chunk written to
// a SOCK_SEQPACKET socket arrives as exactly one system read. And a TCP
// connection reset by its peer, whose next read fails with ECONNRESET.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <initializer_list>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "console/io_result.h"
#include "console/text_channel.h"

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

// One end of a loopback TCP connection whose peer has closed it with a reset
// (SO_LINGER of 0 seconds), the reset already arrived; -1 when the machine
// offers no loopback TCP.
inline int reset_connection()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const auto* name = reinterpret_cast<sockaddr*>(&address);
    int reader = -1;
    if (bind(listener, name, sizeof address) == 0 && listen(listener, 1) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        reader = socket(AF_INET, SOCK_STREAM, 0);
        const int peer =
            connect(reader, name, sizeof address) == 0 ? accept(listener, nullptr, nullptr) : -1;
        if (peer < 0) {
            close(reader);
            reader = -1;
        } else {
            const linger at_once{1, 0};
            setsockopt(peer, SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
            close(peer);
            pollfd waiting{reader, POLLIN, 0};
            poll(&waiting, 1, 5000);
        }
    }
    close(listener);
    return reader;
}
