// The call stack on Windows: the system's unwinder, which follows the
// images' unwind data (.pdata and .xdata).
#include "platform/call_stack.h"
#include "platform/frame_chain.h"

#include <windows.h>

#include "platform/windows/trap_site.h"

namespace {

// Unwinds the frame that `context` is in: afterwards the context is its
// caller's at the return, Rsp the frame's canonical frame address. A routine
// without unwind data is a leaf that has not moved the stack pointer.
void unwind_frame(CONTEXT& context)
{
    DWORD64 image_base = 0;
    RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(context.Rip, &image_base, nullptr);
    if (function == nullptr) {
        context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
        context.Rsp += 8;
        return;
    }
    void* handler_data = nullptr;
    DWORD64 establisher_frame = 0;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, context.Rip, function, &context, &handler_data,
                     &establisher_frame, nullptr);
}

} // namespace

void walk_call_stack(stack_visitor visit, void* argument)
{
    CONTEXT context{};
    RtlCaptureContext(&context);
    for (int frames = 0; frames < max_walked_frames && context.Rip != 0; ++frames) {
        const std::uintptr_t address = trap_site_of(static_cast<std::uintptr_t>(context.Rip));
        const DWORD64 stack_pointer = context.Rsp;
        unwind_frame(context);
        if (context.Rsp <= stack_pointer) return;
        if (!visit(address, static_cast<std::uintptr_t>(context.Rsp), argument)) return;
    }
}

// The routines keep a frame pointer, but the compiler places it anywhere in
// the frame, so the chain is followed by unwinding: each routine's prologue
// first saves the caller's frame pointer just below its return address, and
// that, the return address and the stack pointer at the call are all the
// unwinder needs for the caller's frame.
std::uintptr_t calling_frame(std::uintptr_t frame)
{
    const auto* slots = reinterpret_cast<const DWORD64*>(frame);
    if (slots[0] == 0) return 0;
    CONTEXT context{};
    context.Rbp = slots[0];
    context.Rip = slots[1];
    context.Rsp = frame + 16;
    if (context.Rip == 0) return 0;
    unwind_frame(context);
    return static_cast<std::uintptr_t>(context.Rsp) - 16;
}
