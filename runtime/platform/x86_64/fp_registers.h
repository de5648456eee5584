// The x86-64 floating-point registers' layouts: MXCSR (status flags in bits
// 0-5, their masks in bits 7-12) and the x87 status and control words (flags
// and masks in bits 0-5), each in the order of the conditions' set.
#pragma once

#include <cstdint>

#include "platform/fp_control.h"

inline constexpr std::uint32_t mxcsr_flags = fp_all_conditions;
inline constexpr int mxcsr_mask_shift = 7;

// MXCSR with rounding to nearest, no flag raised, and `trapped` unmasked.
constexpr std::uint32_t mxcsr_for(fp_conditions trapped)
{
    return (~trapped & fp_all_conditions) << mxcsr_mask_shift;
}
// The x87 control word with extended precision, rounding to nearest and
// `trapped` unmasked.
constexpr std::uint16_t x87_control_for(fp_conditions trapped)
{
    return static_cast<std::uint16_t>(0x1300 | (~trapped & fp_all_conditions));
}
static_assert(mxcsr_for(program_trapped_conditions) == 0x1900 &&
              x87_control_for(program_trapped_conditions) == 0x1332);

// The conditions that a trap reports: those raised whose traps are unmasked,
// in MXCSR or in the x87 unit.
constexpr fp_conditions trapping_conditions(std::uint32_t mxcsr, std::uint16_t x87_status,
                                            std::uint16_t x87_control)
{
    return ((mxcsr & ~(mxcsr >> mxcsr_mask_shift)) | (x87_status & ~x87_control)) &
           fp_all_conditions;
}
