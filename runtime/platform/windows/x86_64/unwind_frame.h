// Unwinding one frame of the x64 call stack on Windows, shared by the walk
// of the call stack and the frame chain.
#pragma once

#include <windows.h>

// Unwinds the frame that `context` is in: afterwards the context is its
// caller's at the return, Rsp the frame's canonical frame address. A routine
// without unwind data is a leaf that has not moved the stack pointer.
inline void unwind_frame(CONTEXT& context)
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
