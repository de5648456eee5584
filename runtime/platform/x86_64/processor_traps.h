// x86-64 delivers a trap for every floating-point condition whose trap is
// unmasked, at the instruction that raised it.
#pragma once

inline constexpr bool processor_delivers_fp_traps = true;
