// Walking the callers outward from a frame.
#pragma once

#include <cstdint>
#include <span>

// One frame of the frame chain (see calling_frame in platform/frame_chain.h):
// the saved frame pointer of the caller and the return address into it.
struct stack_frame {
    const stack_frame* link;
    std::uintptr_t return_address;
};

// The highest address of the frames the walk may visit: the start-up code's
// frame, set by the process entry.
extern std::uintptr_t stack_top;

inline constexpr int capture_limit = 16;

// Follows the chain of frame pointers from `frame` and records its return
// addresses, starting with `frame`'s own, until an empty return address or
// frame link, a link that is not further out or lies beyond the stack's top,
// or `callers` is full. Returns the count recorded.
int walk_callers(const stack_frame* frame, std::span<std::uintptr_t> callers);

// Records up to 16 return addresses of the callers outward of `frame`,
// starting with `frame`'s own return address, through the start-up code and
// the platform's start of the process. The platform's unwinder walks them by
// the call-frame information, so frames without frame pointers count too.
int capture_callers(const stack_frame* frame, std::uintptr_t (&callers)[capture_limit]);

// The same from the machine state of a fault (called in the signal handler):
// the callers of the routine whose instruction at `fault_address` faulted.
int capture_fault_callers(std::uintptr_t fault_address, std::uintptr_t (&callers)[capture_limit]);
