// The call stack on Linux: the unwinder of the C++ run-time, which follows
// the images' call-frame information (.eh_frame).
#include "platform/call_stack.h"

#include <unwind.h>

namespace {

struct stack_walk {
    stack_visitor visit;
    void* argument;
    int frames = 0;
};

_Unwind_Reason_Code visit_frame(_Unwind_Context* context, void* argument)
{
    auto& walk = *static_cast<stack_walk*>(argument);
    int before_instruction = 0;
    const std::uintptr_t address = _Unwind_GetIPInfo(context, &before_instruction);
    if (address == 0 || walk.frames++ == max_walked_frames) return _URC_END_OF_STACK;
    return walk.visit(address, _Unwind_GetCFA(context), walk.argument) ? _URC_NO_REASON
                                                                       : _URC_END_OF_STACK;
}

} // namespace

void walk_call_stack(stack_visitor visit, void* argument)
{
    stack_walk walk{visit, argument};
    _Unwind_Backtrace(visit_frame, &walk);
}
