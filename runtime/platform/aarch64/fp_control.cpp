// The processor's floating-point control on aarch64, the same on every
// system: FPCR and FPSR, read and set by one instruction each. No trap is
// ever enabled in FPCR (processor_traps.h): the set of conditions that the
// programs stop at is kept here, and the programs test for them themselves.
// Every statement clobbers "memory", so that no load or store of the
// computation it governs moves across it.
#include "platform/fp_control.h"

#include "platform/aarch64/fp_registers.h"

namespace {

// The conditions the programs stop at under the current control.
fp_conditions stopping_conditions = 0;

std::uint64_t get_fpsr()
{
    std::uint64_t fpsr;
    asm volatile("mrs %0, fpsr" : "=r"(fpsr) : : "memory");
    return fpsr;
}

void set_fpsr(std::uint64_t fpsr)
{
    asm volatile("msr fpsr, %0" : : "r"(fpsr) : "memory");
}

void set_fpcr(std::uint64_t fpcr)
{
    asm volatile("msr fpcr, %0" : : "r"(fpcr) : "memory");
}

} // namespace

void set_fp_control(fp_conditions trapped)
{
    set_fpcr(program_fpcr);
    set_fpsr(0);
    stopping_conditions = trapped & fp_all_conditions;
}

fp_conditions trapped_conditions()
{
    return stopping_conditions;
}

fp_conditions raised_conditions()
{
    return conditions_of_fpsr(get_fpsr());
}

// A saved control: the stopping conditions in its low byte, the conditions
// raised before it in the next.
saved_fp_control mask_fp_traps()
{
    const saved_fp_control caller{stopping_conditions | raised_conditions() << 8};
    stopping_conditions = 0;
    set_fpsr(0);
    return caller;
}

void restore_fp_traps(saved_fp_control saved, fp_conditions raised)
{
    stopping_conditions = saved.word & fp_all_conditions;
    set_fpsr(fpsr_of_conditions(((saved.word >> 8) | raised) & fp_all_conditions));
}

fp_conditions trapped_conditions(saved_fp_control saved)
{
    return saved.word & fp_all_conditions;
}
