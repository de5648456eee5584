// aarch64 delivers no floating-point traps here: the trap-enable bits of
// FPCR are optional, and most cores (and qemu) ignore them. They are never
// set (fp_control.cpp), so every machine behaves alike, and the programs
// test for the conditions at the statements that would have trapped.
#pragma once

inline constexpr bool processor_delivers_fp_traps = false;
