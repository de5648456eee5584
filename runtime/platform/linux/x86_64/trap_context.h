// What a trap's signal context says on Linux x86-64: the faulting
// instruction (REG_RIP) and the conditions that the SSE and x87 state report.
#pragma once

#include <ucontext.h>

#include "platform/trap_state.h"
#include "platform/x86_64/fp_registers.h"

inline void read_trap_context(const ucontext_t& context, trap_state& state)
{
    const mcontext_t& machine = context.uc_mcontext;
    state.address = static_cast<std::uintptr_t>(machine.gregs[REG_RIP]);
    if (machine.fpregs != nullptr)
        state.conditions =
            trapping_conditions(machine.fpregs->mxcsr, machine.fpregs->swd, machine.fpregs->cwd);
}
