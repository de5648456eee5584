// Floating-point traps on Windows: a vectored exception handler takes the
// floating-point (and integer) trap codes, with the machine state of the
// faulting instruction in the exception's context. It cannot throw across
// the system's dispatcher, so it points the context at fp_trap_entry as if
// the faulting instruction had called it, and continues: the installed
// handler then runs on the faulting thread's own stack and leaves by an
// exception through the faulting routine.
#include "platform/trap_handler.h"

#include <windows.h>

#include "platform/windows/trap_site.h"
#include "platform/x86_64/fp_registers.h"

extern "C" void fp_trap_entry();

namespace {

trap_handler installed_handler = nullptr;
// The trap delivered on this thread, which the handler runs on.
thread_local trap_state delivered_state;
// The return address pushed for the trap: one byte into the faulting
// instruction, so that the unwinder and the C++ run-time, which look up the
// byte before a return address, find the faulting instruction itself.
thread_local DWORD64 delivered_return = 0;

bool trap_kind_of(DWORD code, trap_kind& kind)
{
    switch (code) {
    case STATUS_FLOAT_INVALID_OPERATION:
    case STATUS_FLOAT_DIVIDE_BY_ZERO:
    case STATUS_FLOAT_OVERFLOW:
    case STATUS_FLOAT_MULTIPLE_TRAPS:
        kind = trap_kind::floating_point;
        return true;
    case STATUS_INTEGER_DIVIDE_BY_ZERO:
        kind = trap_kind::integer_divide;
        return true;
    case STATUS_INTEGER_OVERFLOW:
        kind = trap_kind::integer_overflow;
        return true;
    default:
        return false;
    }
}

LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception)
{
    trap_kind kind;
    if (installed_handler == nullptr ||
        !trap_kind_of(exception->ExceptionRecord->ExceptionCode, kind))
        return EXCEPTION_CONTINUE_SEARCH;
    CONTEXT& context = *exception->ContextRecord;
    trap_state state;
    state.kind = kind;
    state.address = static_cast<std::uintptr_t>(context.Rip);
    if ((context.ContextFlags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT) {
        state.conditions = trapping_conditions(context.MxCsr, context.FltSave.StatusWord,
                                               context.FltSave.ControlWord);
        // The raised flags are cleared, so that execution can continue.
        context.MxCsr &= ~mxcsr_flags;
        context.FltSave.MxCsr &= ~mxcsr_flags;
        context.FltSave.StatusWord &= ~mxcsr_flags;
    }
    delivered_state = state;
    delivered_return = context.Rip + 1;
    context.Rsp -= 8;
    *reinterpret_cast<DWORD64*>(context.Rsp) = delivered_return;
    context.Rip = reinterpret_cast<DWORD64>(&fp_trap_entry);
    return EXCEPTION_CONTINUE_EXECUTION;
}

} // namespace

// Called by fp_trap_entry; never returns (the installed handler throws).
extern "C" [[noreturn]] void deliver_trap()
{
    const trap_state state = delivered_state;
    installed_handler(state);
    __builtin_trap();
}

std::uintptr_t trap_site_of(std::uintptr_t return_address)
{
    return delivered_return != 0 && return_address == delivered_return ? delivered_state.address
                                                                       : return_address;
}

void install_trap_handler(trap_handler handler)
{
    installed_handler = handler;
    static bool added = false;
    if (!added) added = AddVectoredExceptionHandler(1, on_exception) != nullptr;
}
