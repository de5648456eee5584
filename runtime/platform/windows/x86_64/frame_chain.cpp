// The chain of frame pointers on Windows x64, followed by unwinding.
#include "platform/frame_chain.h"

#include "platform/windows/x86_64/unwind_frame.h"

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
