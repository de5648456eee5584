// What a trap's signal context says on Linux aarch64: the faulting
// instruction (pc). No floating-point condition traps on this processor
// (platform/aarch64/fp_control.cpp), so a trap reports none.
#pragma once

#include <ucontext.h>

#include "platform/trap_state.h"

inline void read_trap_context(const ucontext_t& context, trap_state& state)
{
    state.address = static_cast<std::uintptr_t>(context.uc_mcontext.pc);
}
