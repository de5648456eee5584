// The input channel on arbitrary bytes split into arbitrary fills: no crash,
// no hang, and the same sequence of results whatever the split. The first
// bytes choose the operations and the fill sizes; each fill arrives as one
// record of a SOCK_SEQPACKET socket, so one system read delivers it.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "console/io_result.h"
#include "console/text_channel.h"
#include "console/text_input.h"

namespace {

void check(bool condition)
{
    if (!condition) __builtin_trap();
}

// Runs the operations on `stream` delivered in fills of the given sizes and
// records every result and I/O code.
std::vector<std::uint64_t> run(const std::string& operations, const std::string& stream,
                               const std::vector<std::size_t>& fills)
{
    int pair[2];
    check(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) == 0);
    std::size_t at = 0;
    for (std::size_t size : fills) {
        check(write(pair[1], stream.data() + at, size) == static_cast<ssize_t>(size));
        at += size;
    }
    close(pair[1]);
    TextChannel channel;
    open_channel(channel, pair[0], channel_mode::input);
    std::vector<std::uint64_t> results;
    io_result = 0;
    for (char operation : operations) {
        switch (operation % 3) {
        case 0:
            results.push_back(static_cast<std::uint64_t>(read_integer(channel)));
            break;
        case 1:
            results.push_back(std::bit_cast<std::uint64_t>(read_real(channel)));
            break;
        default:
            skip_line(channel);
            break;
        }
        results.push_back(io_result);
        io_result = 0;
    }
    close(pair[0]);
    return results;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // operations count, operations, split seed bytes, then the stream.
    if (size < 2) return 0;
    const std::size_t operation_count = data[0] % 32 + 1;
    if (size < 1 + operation_count + 8) return 0;
    const std::string operations(reinterpret_cast<const char*>(data + 1), operation_count);
    std::uint64_t seed;
    std::memcpy(&seed, data + 1 + operation_count, 8);
    const std::string stream(reinterpret_cast<const char*>(data + 9 + operation_count),
                             size - 9 - operation_count);
    if (stream.empty() || stream.size() > 4096) return 0;

    // As a file delivers it: 256 bytes a fill.
    std::vector<std::size_t> file_fills;
    for (std::size_t at = 0; at < stream.size(); at += 256)
        file_fills.push_back(std::min<std::size_t>(256, stream.size() - at));
    // Arbitrary fills of 1 to 256 bytes, at most 64 of them.
    std::vector<std::size_t> split;
    std::size_t at = 0;
    while (at < stream.size()) {
        std::size_t piece = split.size() == 63 ? 256 : seed % 256 + 1;
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        piece = std::min(piece, stream.size() - at);
        split.push_back(piece);
        at += piece;
    }
    if (at != stream.size()) return 0;
    check(run(operations, stream, file_fills) == run(operations, stream, split));
    return 0;
}
