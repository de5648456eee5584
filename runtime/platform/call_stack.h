// The walk of the calling thread's stack by the unwind information of the
// images, so that frames without frame pointers count too. Each system's
// folder implements it (call_stack.cpp) without taking storage from the
// heap, so that it works after storage has run out.
#pragma once

#include <cstdint>

// Called for each frame from the innermost outwards with the frame's code
// address and its canonical frame address (the stack pointer at its call);
// returning false ends the walk.
using stack_visitor = bool (*)(std::uintptr_t address, std::uintptr_t frame_address,
                               void* argument);

// The most frames a walk visits, on every system: a stack whose unwind
// information leads round in a circle still ends.
inline constexpr int max_walked_frames = 1024;

// Visits the frames of the calling thread from the innermost outwards, at most
// max_walked_frames of them.
void walk_call_stack(stack_visitor visit, void* argument);
