// The stack walk's bound, the same on every system.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/call_stack.h"

namespace {

bool count_frame(std::uintptr_t, std::uintptr_t, void* argument)
{
    ++*static_cast<int*>(argument);
    return true;
}

// Recurses `depth` times, then walks the stack; the call after the walk
// keeps each level a frame of its own (no tail call).
__attribute__((noinline)) int frames_below(int depth, volatile int& sink)
{
    int frames = 0;
    if (depth == 0)
        walk_call_stack(count_frame, &frames);
    else
        frames = frames_below(depth - 1, sink);
    sink = sink + 1;
    return frames;
}

TEST(CallStack, AWalkEndsAfterItsMostFrames)
{
    volatile int sink = 0;
    const int shallow = frames_below(8, sink);
    EXPECT_GT(shallow, 8);
    EXPECT_LT(shallow, max_walked_frames);
    // Deeper than the bound by more than the frames outward of the test.
    EXPECT_EQ(frames_below(max_walked_frames + 200, sink), max_walked_frames);
}

} // namespace
