// Walking the callers outward from a frame.
#pragma once

#include <cstdint>
#include <span>

#include "core/frame_state.h"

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
