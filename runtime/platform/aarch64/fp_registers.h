// The aarch64 floating-point registers' layouts: FPSR's cumulative flags
// (IOC bit 0, DZC 1, OFC 2, UFC 3, IXC 4, IDC 7) in the order of the
// conditions' set, and FPCR's rounding mode (bits 22-23, 0 for nearest),
// flush-to-zero (bit 24) and default-NaN (bit 25), all clear here.
#pragma once

#include <cstdint>

#include "platform/fp_control.h"

// The conditions whose FPSR flags are raised.
constexpr fp_conditions conditions_of_fpsr(std::uint64_t fpsr)
{
    return ((fpsr & 0x01) ? fp_invalid : 0) | ((fpsr & 0x02) ? fp_zero_divide : 0) |
           ((fpsr & 0x04) ? fp_overflow : 0) | ((fpsr & 0x08) ? fp_underflow : 0) |
           ((fpsr & 0x10) ? fp_inexact : 0) | ((fpsr & 0x80) ? fp_denormal : 0);
}

// The FPSR flags of a set of conditions.
constexpr std::uint64_t fpsr_of_conditions(fp_conditions conditions)
{
    return ((conditions & fp_invalid) ? 0x01 : 0) | ((conditions & fp_zero_divide) ? 0x02 : 0) |
           ((conditions & fp_overflow) ? 0x04 : 0) | ((conditions & fp_underflow) ? 0x08 : 0) |
           ((conditions & fp_inexact) ? 0x10 : 0) | ((conditions & fp_denormal) ? 0x80 : 0);
}
static_assert(conditions_of_fpsr(fpsr_of_conditions(fp_all_conditions)) == fp_all_conditions);

// FPCR with rounding to nearest, no flush to zero, NaNs propagated, and no
// trap enabled.
inline constexpr std::uint64_t program_fpcr = 0;
