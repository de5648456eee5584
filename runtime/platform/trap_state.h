// The machine's account of a trap, as the system's trap delivery hands it to
// the installed handler (platform/trap_handler.h) and the failure room keeps
// it.
#pragma once

#include <cstdint>

#include "platform/fp_control.h"

enum class trap_kind : std::uint8_t { floating_point, integer_divide, integer_overflow };

struct trap_state {
    trap_kind kind = trap_kind::floating_point;
    std::uintptr_t address = 0; // the faulting instruction
    // Set for a check point's fault, where no instruction trapped: the
    // address is the return from the check point's call, in its statement.
    bool at_return_address = false;
    // The floating-point conditions that the trap reports: those raised
    // whose traps are unmasked; none when the system gave no floating-point
    // state.
    fp_conditions conditions = 0;
};
