#include "callers/caller_walk.h"

#include <cstddef>

#include "platform/call_stack.h"
#include "platform/frame_chain.h"

std::uintptr_t stack_top = 0;

namespace {

bool inside_stack(const stack_frame* frame)
{
    const auto address = reinterpret_cast<std::uintptr_t>(frame);
    return address % alignof(stack_frame) == 0 && address < stack_top &&
           stack_top - address >= sizeof(stack_frame);
}

// The stack walk: frames are passed over until the first one to record;
// from there each frame's address is recorded.
struct capture_walk {
    const stack_frame* frame = nullptr; // record the frames outward of this one,
    std::uintptr_t fault_address = 0;   // or those outward of this instruction's
    bool recording = false;
    std::uintptr_t* callers = nullptr;
    int count = 0;
};

bool capture_step(std::uintptr_t address, std::uintptr_t frame_address, void* argument)
{
    auto& walk = *static_cast<capture_walk*>(argument);
    if (!walk.recording) {
        if (walk.frame == nullptr) {
            // The faulting routine's own frame is passed over, then recording starts.
            walk.recording = address == walk.fault_address;
            return true;
        }
        // The first frame outward of the routine whose frame pointer is F
        // returns to F's return address, and its stack pointer at that call
        // is F + 16 or higher (the address check alone could match a frame
        // further in when a routine calls itself).
        const auto outward_of = reinterpret_cast<std::uintptr_t>(walk.frame) + 16;
        walk.recording = address == strip_return_address(walk.frame->return_address) &&
                         frame_address >= outward_of;
        if (!walk.recording) return true;
    }
    walk.callers[walk.count++] = address;
    return walk.count < capture_limit;
}

int capture(capture_walk& walk, std::uintptr_t (&callers)[capture_limit])
{
    walk.callers = callers;
    walk_call_stack(capture_step, &walk);
    return walk.count;
}

} // namespace

int walk_callers(const stack_frame* frame, std::span<std::uintptr_t> callers)
{
    int count = 0;
    if (frame == nullptr || !inside_stack(frame)) return 0;
    while (static_cast<std::size_t>(count) < callers.size()) {
        const std::uintptr_t return_address = strip_return_address(frame->return_address);
        if (return_address == 0) break;
        callers[count++] = return_address;
        const auto* next = reinterpret_cast<const stack_frame*>(
            calling_frame(reinterpret_cast<std::uintptr_t>(frame)));
        if (next == nullptr || next <= frame || !inside_stack(next)) break;
        frame = next;
    }
    return count;
}

int capture_callers(const stack_frame* frame, std::uintptr_t (&callers)[capture_limit])
{
    if (frame == nullptr) return 0;
    capture_walk walk;
    walk.frame = frame;
    return capture(walk, callers);
}

int capture_fault_callers(std::uintptr_t fault_address, std::uintptr_t (&callers)[capture_limit])
{
    capture_walk walk;
    walk.fault_address = fault_address;
    return capture(walk, callers);
}
