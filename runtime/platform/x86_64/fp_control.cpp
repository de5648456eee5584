#include "platform/fp_control.h"

void set_fp_control(std::uint32_t mxcsr, std::uint16_t x87_control)
{
    // fninit clears the x87 status flags before the new control word is loaded.
    asm volatile("fninit\n\tfldcw %0" : : "m"(x87_control));
    asm volatile("ldmxcsr %0" : : "m"(mxcsr));
}

std::uint32_t get_mxcsr()
{
    std::uint32_t mxcsr;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    return mxcsr;
}

void set_mxcsr(std::uint32_t mxcsr)
{
    asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}
