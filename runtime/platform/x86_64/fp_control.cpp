// The processor's floating-point control on x86-64, the same on every
// system: MXCSR and the x87 control word, read and set by one instruction
// each. Every statement clobbers "memory", so that no load or store of the
// computation it governs moves across it.
#include "platform/fp_control.h"

#include "platform/x86_64/fp_registers.h"

namespace {

std::uint32_t get_mxcsr()
{
    std::uint32_t mxcsr;
    asm volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
    return mxcsr;
}

void set_mxcsr(std::uint32_t mxcsr)
{
    asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}

} // namespace

void set_fp_control(fp_conditions trapped)
{
    const std::uint16_t x87_control = x87_control_for(trapped);
    // fninit clears the x87 status flags before the new control word is loaded.
    asm volatile("fninit\n\tfldcw %0" : : "m"(x87_control) : "memory");
    set_mxcsr(mxcsr_for(trapped));
}

fp_conditions trapped_conditions()
{
    return ~(get_mxcsr() >> mxcsr_mask_shift) & fp_all_conditions;
}

fp_conditions raised_conditions()
{
    return get_mxcsr() & mxcsr_flags;
}

saved_fp_control mask_fp_traps()
{
    const std::uint32_t caller = get_mxcsr();
    // Every condition masked, its flag cleared; rounding and the rest kept.
    set_mxcsr((caller | fp_all_conditions << mxcsr_mask_shift) & ~mxcsr_flags);
    return {caller};
}

void restore_fp_traps(saved_fp_control saved, fp_conditions raised)
{
    set_mxcsr(saved.word | (raised & mxcsr_flags));
}

fp_conditions trapped_conditions(saved_fp_control saved)
{
    return ~(saved.word >> mxcsr_mask_shift) & fp_all_conditions;
}
