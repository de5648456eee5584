// The caller walks: the frame-pointer walk and its limits, and the capture
// of the callers by the unwinder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unistd.h>

#include "console/text_channel.h"
#include "core/frame_state.h"
#include "frame/caller_walk.h"

namespace {

// A chain of `depth` frames, then `at_bottom` with the innermost frame.
template <class Bottom> __attribute__((noinline)) void nest(int depth, Bottom& at_bottom)
{
    // A depth of d puts d + 1 frames of nest on the stack: nest(30, f) counts down from 30 to 0
    // and leaves 31. They are all still live while at_bottom runs, so the links can be followed
    // there.
    if (depth == 0)
        at_bottom(static_cast<const stack_frame*>(__builtin_frame_address(0)));
    else
        nest(depth - 1, at_bottom);
    asm volatile("" ::: "memory"); // keeps the recursion from becoming a loop
}

// Three distinct routines, the innermost capturing the callers of its own frame.
std::uintptr_t chain_callers[capture_limit];
int chain_count = 0;
std::uintptr_t chain_returns[3]; // the frame chain's, read while the frames live

__attribute__((noinline)) void innermost()
{
    const auto* frame = static_cast<const stack_frame*>(__builtin_frame_address(0));
    chain_count = capture_callers(frame, chain_callers);
    // Follows the links by hand: the return into middle, then into outer, then into the test's
    // body. This needs code built with frame pointers.
    for (std::uintptr_t& address : chain_returns) {
        address = frame->return_address;
        frame = frame->link;
    }
}
__attribute__((noinline)) void middle()
{
    innermost();
    // Work left after the call keeps it from becoming a tail call, which would drop this frame and
    // its return address from the chain.
    asm volatile("" ::: "memory");
}
__attribute__((noinline)) void outer()
{
    middle();
    asm volatile("" ::: "memory");
}

TEST(CallerWalk, CaptureStartsWithTheFramesOwnReturnAddress)
{
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    outer();
    ASSERT_GE(chain_count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(chain_callers[i], chain_returns[i]) << i;
}

TEST(CallerWalk, CaptureStopsAt16Addresses)
{
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    std::uintptr_t callers[capture_limit] = {};
    int count = 0;
    auto capture = [&](const stack_frame* frame) { count = capture_callers(frame, callers); };
    // 31 frames of nest are more than the 16 slots, so the limit ends the capture and not the end
    // of the stack.
    nest(30, capture);
    EXPECT_EQ(count, 16);
}

TEST(CallerWalk, DumpOnAStandardStreamWritesAtMostNineLines)
{
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const int saved_error = dup(2);
    // Descriptor 2 now leads into the pipe, so what the dump writes to standard error can be read
    // back; saved_error keeps the real one.
    dup2(pipe_ends[1], 2);
    TextChannel stream;
    open_channel(stream, 2, channel_mode::output);
    auto dump = [&](const stack_frame* frame) { dump_callers(stream, frame); };
    nest(30, dump);
    // Putting descriptor 2 back also drops one write end of the pipe. The other must be closed too
    // before the read loop, or read would wait forever instead of returning 0.
    dup2(saved_error, 2);
    close(saved_error);
    close(pipe_ends[1]);
    std::string written;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        written.append(buffer, static_cast<std::size_t>(n));
    close(pipe_ends[0]);
    std::size_t line_count = 0;
    for (std::size_t at = 0; (at = written.find("\r\n", at)) != std::string::npos; at += 2)
        ++line_count;
    EXPECT_EQ(line_count, 9u);
    EXPECT_EQ(written.substr(0, 3), "  $");
    // The first line is 19 characters long: the two blanks and the dollar sign, then 16 more.
    EXPECT_EQ(written.find("\r\n"), 19u);
}

TEST(CallerWalk, FramesOutsideTheStackAreNotRead)
{
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    std::uintptr_t callers[capture_limit];
    EXPECT_EQ(capture_callers(nullptr, callers), 0);
    TextChannel stream;
    open_channel(stream, 987, channel_mode::output); // never written: nothing to dump
    dump_callers(stream, reinterpret_cast<const stack_frame*>(stack_top + 64));
    dump_callers(stream, nullptr);
    // A position of 0 shows that no text was left in the buffer by either call.
    EXPECT_EQ(stream.pos, 0u);
    EXPECT_EQ(io_result, 0);
}

} // namespace
