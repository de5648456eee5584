// Floating-point traps: delivered by the platform, turned into a failure that
// propagates to the outermost handler.
#pragma once

#include <cstdint>

#include "platform/fp_control.h"

// The run-time error code of the conditions a trap reports (the unmasked
// conditions whose flags are raised); when several are reported together the
// first present in the order invalid 207, denormal 206, zero divide 208,
// overflow 205, underflow 206, inexact 207 decides.
std::uint16_t fault_to_error_code(fp_conditions conditions);

// Installs the trap handler. At a trap it records the code, the faulting
// instruction's address and the callers, resets the floating-point control,
// and throws failure_propagation out of the faulting instruction (the
// programs are built with -fnon-call-exceptions so that this unwinds them).
void install_fault_handler();
