// The floating-point control of the processor: the SSE control and status
// word (MXCSR) and the legacy x87 control word. The same on every system of
// x86-64; its instructions are in platform/x86_64/fp_control.cpp, out of
// line, so that no file outside the platform room holds one.
#pragma once

#include <cstdint>

// The programs' control: invalid operation, zero divide and overflow trap, the
// other conditions are masked; rounding to nearest.
inline constexpr std::uint32_t default_fp_control = 0x1900;
inline constexpr std::uint16_t default_x87_control = 0x1332;

// Sets MXCSR (clearing its status flags with it) and the x87 control word.
void set_fp_control(std::uint32_t mxcsr, std::uint16_t x87_control);
std::uint32_t get_mxcsr();
// Sets MXCSR alone, the x87 state untouched.
void set_mxcsr(std::uint32_t mxcsr);

// MXCSR layout: status flags in bits 0-5, the matching masks in bits 7-12,
// both in the order invalid, denormal, zero divide, overflow, underflow, precision.
// The x87 status and control words use the same order in their bits 0-5.
inline constexpr std::uint32_t fp_flag_invalid = 0x01;
inline constexpr std::uint32_t fp_flag_denormal = 0x02;
inline constexpr std::uint32_t fp_flag_zero_divide = 0x04;
inline constexpr std::uint32_t fp_flag_overflow = 0x08;
inline constexpr std::uint32_t fp_flag_underflow = 0x10;
inline constexpr std::uint32_t fp_flag_precision = 0x20;
inline constexpr std::uint32_t fp_flags_all = 0x3F;
inline constexpr int mxcsr_mask_shift = 7;
