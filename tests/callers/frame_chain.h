// A chain of frames of a chosen depth, for the tests of the caller walks.
#pragma once

#include "callers/caller_walk.h"

// A chain of `depth` frames, then `at_bottom` with the innermost frame.
template <class Bottom> __attribute__((noinline)) void nest(int depth, Bottom& at_bottom)
{
    if (depth == 0)
        at_bottom(static_cast<const stack_frame*>(__builtin_frame_address(0)));
    else
        nest(depth - 1, at_bottom);
    asm volatile("" ::: "memory"); // keeps the recursion from becoming a loop
}
