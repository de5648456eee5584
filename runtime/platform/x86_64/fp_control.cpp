// The processor's floating-point control on x86-64, the same on every
// system: MXCSR and the x87 control word, read and set by one instruction
// each. Every statement clobbers "memory", so that no load or store of the
// computation it governs moves across it.
#include "platform/fp_control.h"

void set_fp_control(std::uint32_t mxcsr, std::uint16_t x87_control)
{
    // fninit clears the x87 status flags before the new control word is loaded.
    asm volatile("fninit\n\tfldcw %0" : : "m"(x87_control) : "memory");
    asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}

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
