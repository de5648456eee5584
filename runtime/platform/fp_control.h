// The processor's floating-point control, as a set of conditions: which of
// them trap, which have been raised since their flags were last cleared. The
// processor's own registers and their layouts are its folder's business
// (platform/x86_64/).
#pragma once

#include <cstdint>

// processor_delivers_fp_traps: whether this processor traps the conditions
// that set_fp_control unmasks; where it does not, the programs test for
// them at the statements that would have trapped.
#include "processor_traps.h"

// A set of floating-point conditions, one bit each.
using fp_conditions = std::uint32_t;
inline constexpr fp_conditions fp_invalid = 0x01;
inline constexpr fp_conditions fp_denormal = 0x02;
inline constexpr fp_conditions fp_zero_divide = 0x04;
inline constexpr fp_conditions fp_overflow = 0x08;
inline constexpr fp_conditions fp_underflow = 0x10;
inline constexpr fp_conditions fp_inexact = 0x20;
inline constexpr fp_conditions fp_all_conditions = 0x3F;

// The programs' control: invalid operation, zero divide and overflow trap,
// the other conditions are masked.
inline constexpr fp_conditions program_trapped_conditions =
    fp_invalid | fp_zero_divide | fp_overflow;

// Rounding to nearest, every flag cleared, and `trapped` the conditions that
// trap; set_program_fp_control() gives the programs' own control.
void set_fp_control(fp_conditions trapped);
inline void set_program_fp_control()
{
    set_fp_control(program_trapped_conditions);
}

// The conditions that trap now.
fp_conditions trapped_conditions();
// The conditions whose flags are raised now.
fp_conditions raised_conditions();

// The control of a stretch of code that must not trap: mask_fp_traps masks
// every condition and clears the flags, and answers the control it replaced;
// restore_fp_traps puts that control back with the flags of `raised` set.
struct saved_fp_control {
    std::uint32_t word;
};
saved_fp_control mask_fp_traps();
void restore_fp_traps(saved_fp_control saved, fp_conditions raised);
// The conditions that trap under a saved control.
fp_conditions trapped_conditions(saved_fp_control saved);
