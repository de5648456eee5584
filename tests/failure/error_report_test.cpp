// The run-time error reports: the callers' lines and their limits, and which
// of their addresses are a fault's own.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

#include "backtrace/backtrace_line.h"
#include "callers/frame_chain.h"
#include "console/text_channel.h"
#include "failure/error_report.h"
#include "failure/failure_state.h"

namespace {

// What was written to the reading end's pipe, once its writing ends are closed.
std::string read_all(int reader)
{
    // The loop ends when read returns 0, which needs every writing end closed; one left open, even
    // as a duplicate, would block it for good.
    std::string written;
    char buffer[4096];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
        written.append(buffer, static_cast<std::size_t>(n));
    close(reader);
    return written;
}

std::size_t count_lines(const std::string& written)
{
    std::size_t line_count = 0;
    // Steps over both characters of each CR LF found; text after the last one is not counted.
    for (std::size_t at = 0; (at = written.find("\r\n", at)) != std::string::npos; at += 2)
        ++line_count;
    return line_count;
}

TEST(CallerLines, AtMostNine)
{
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const int saved_error = dup(2);
    dup2(pipe_ends[1], 2);
    TextChannel stream;
    open_channel(stream, 2, channel_mode::output);
    auto dump = [&](const stack_frame* frame) { write_callers(stream, frame); };
    nest(30, dump);
    dup2(saved_error, 2);
    close(saved_error);
    close(pipe_ends[1]);
    const std::string written = read_all(pipe_ends[0]);
    EXPECT_EQ(count_lines(written), 9u);
    EXPECT_EQ(written.substr(0, 3), "  $");
    EXPECT_EQ(written.find("\r\n"), 19u);
}

TEST(CallerLines, NoneForFramesOutsideTheStack)
{
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    TextChannel stream;
    open_channel(stream, 987, channel_mode::output); // never written: nothing to write
    write_callers(stream, reinterpret_cast<const stack_frame*>(stack_top + 64));
    write_callers(stream, nullptr);
    // Neither the frame above stack_top nor the null one left a byte in the buffer.
    EXPECT_EQ(stream.pos, 0u);
    EXPECT_EQ(io_result, 0);
}

// A line maker that writes only what it was told the address is.
short_text kind_line(std::uintptr_t, address_kind kind)
{
    short_text line;
    line.append(kind == address_kind::fault_address ? "fault" : "return");
    return line;
}

// What `report` writes to a channel on a pipe, with kind_line installed.
template <typename Report> std::string written_with_kinds(Report report)
{
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    TextChannel stream;
    open_channel(stream, pipe_ends[1], channel_mode::output);
    const backtrace_line_maker saved = format_backtrace_line;
    format_backtrace_line = kind_line;
    report(stream);
    format_backtrace_line = saved;
    write_out(stream);
    close(pipe_ends[1]);
    return read_all(pipe_ends[0]);
}

// The report of a trap gives its own address as a fault's, its callers as
// return addresses; a run-time error's address is a return address.
TEST(ReportLines, OnlyATrapsOwnAddressIsAFaults)
{
    propagation_record record;
    record.fault_code = 205;
    record.address = 0x1234;
    record.callers[0] = 0x5678;
    record.callers[1] = 0x9abc;
    record.caller_count = 2;
    EXPECT_EQ(written_with_kinds([&](TextChannel& s) { write_fault_report(s, record); }),
              "Runtime error 205 at $0000000000001234\r\nfault\r\nreturn\r\nreturn\r\n\r\n");

    error_code = 106;
    error_address = 0x4321;
    error_frame = nullptr;
    EXPECT_EQ(written_with_kinds([](TextChannel& s) { write_run_time_error_report(s); }),
              "Runtime error 106 at $0000000000004321\r\nreturn\r\n\r\n");
    error_code = 0;
    error_address = 0;
}

} // namespace
