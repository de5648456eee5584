// The call stack on Windows: the system's unwinder, which follows the
// images' unwind data (.pdata and .xdata).
#include "platform/call_stack.h"

#include <windows.h>

#include "platform/windows/trap_site.h"
#include "platform/windows/x86_64/unwind_frame.h"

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
