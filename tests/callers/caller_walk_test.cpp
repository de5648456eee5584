// The caller walks: the frame-pointer walk and its limits, and the capture
// of the callers by the unwinder.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "callers/caller_walk.h"
#include "frame_chain.h"
#include "platform/frame_chain.h"

namespace {

// Three distinct routines, the innermost capturing and walking the callers of
// its own frame.
std::uintptr_t chain_callers[capture_limit];
int chain_count = 0;
std::uintptr_t chain_walked[capture_limit];
int chain_walked_count = 0;
// The frame chain's return addresses (without their authentication code),
// read while the frames live.
std::uintptr_t chain_returns[3];

__attribute__((noinline)) void innermost()
{
    const auto* frame = static_cast<const stack_frame*>(__builtin_frame_address(0));
    chain_count = capture_callers(frame, chain_callers);
    chain_walked_count = walk_callers(frame, chain_walked);
    for (std::uintptr_t& address : chain_returns) {
        address = strip_return_address(frame->return_address);
        frame = frame->link;
    }
}
__attribute__((noinline)) void middle()
{
    innermost();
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
    // Stops the test here when fewer than three addresses came back, as the loop below compares
    // three.
    ASSERT_GE(chain_count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(chain_callers[i], chain_returns[i]) << i;
}

TEST(CallerWalk, CaptureStopsAt16Addresses)
{
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    std::uintptr_t callers[capture_limit] = {};
    int count = 0;
    auto capture = [&](const stack_frame* frame) { count = capture_callers(frame, callers); };
    nest(30, capture);
    EXPECT_EQ(count, 16);
}

TEST(CallerWalk, WalkStartsWithTheFramesOwnReturnAddress)
{
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    outer();
    ASSERT_GE(chain_walked_count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(chain_walked[i], chain_returns[i]) << i;
}

// The frames of nest and no more: the test's own frame is the stack's top.
TEST(CallerWalk, WalkStopsAtTheStacksTopOrWhenFull)
{
    // The expected count is the smaller of depth + 1, the frames nest makes, and room, the slots
    // offered.
    struct walk_case {
        int depth;
        std::size_t room;
        int count;
    };
    // With depth 3 the frames are those of depths 3, 2, 1 and 0, so four addresses, the last one
    // returning into the test. Room for 4 fits exactly, room for 2 cuts the walk short, 30 deep
    // with room for 9 gives 9, and an empty span gives 0.
    const walk_case cases[] = {
        {3, capture_limit, 4}, {3, 4, 4}, {3, 2, 2}, {30, 9, 9}, {3, 0, 0},
    };
    for (const walk_case& c : cases) {
        stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        std::uintptr_t callers[capture_limit] = {};
        // No case expects -1, so a walk that never ran cannot pass for one that found nothing.
        int count = -1;
        auto walk = [&](const stack_frame* frame) {
            // The span hides the slots past room from the walk, though the array behind it always
            // has capture_limit of them.
            count = walk_callers(frame, std::span(callers, c.room));
        };
        nest(c.depth, walk);
        EXPECT_EQ(count, c.count) << c.depth << " deep, room for " << c.room;
        // The array starts as zeros, so a nonzero slot is one the walk filled. For the first case
        // slots 0 to 3 must be filled and the rest still zero.
        for (std::size_t i = 0; i < c.room; ++i)
            EXPECT_EQ(callers[i] != 0, static_cast<int>(i) < c.count) << i;
    }
}

TEST(CallerWalk, FramesOutsideTheStackAreNotRead)
{
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    std::uintptr_t callers[capture_limit];
    EXPECT_EQ(capture_callers(nullptr, callers), 0);
    // This address lies 64 bytes above the top set just before, so the walk must refuse it before
    // following it.
    EXPECT_EQ(walk_callers(reinterpret_cast<const stack_frame*>(stack_top + 64), callers), 0);
    EXPECT_EQ(walk_callers(nullptr, callers), 0);
}

} // namespace
