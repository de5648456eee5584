// The machine's account of a trap, as the system's trap delivery hands it to
// the installed handler (platform/trap_handler.h) and the failure room keeps
// it.
#pragma once

#include <cstdint>

enum class trap_kind : std::uint8_t { floating_point, integer_divide, integer_overflow };

struct trap_state {
    trap_kind kind = trap_kind::floating_point;
    std::uintptr_t address = 0; // the faulting instruction
    // False when the system gave no floating-point state; the three words
    // below are then 0.
    bool has_fp_state = false;
    std::uint32_t mxcsr = 0;       // SSE control and status at the fault
    std::uint16_t x87_status = 0;  // x87 status word at the fault
    std::uint16_t x87_control = 0; // x87 control word at the fault
};
