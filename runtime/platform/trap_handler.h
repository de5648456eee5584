// The handler that the processor's traps reach. Each system's folder
// delivers them (trap_handler.cpp): a floating-point trap, an integer division
// by zero or its overflow reaches the installed handler on the thread that
// faulted, as if the faulting instruction had called it, with the machine's
// floating-point state at the fault.
#pragma once

#include "platform/trap_state.h"

// Called at a trap; it never returns (it throws, and the programs are built
// so that the exception leaves the faulting routine).
using trap_handler = void (*)(const trap_state& state);

void install_trap_handler(trap_handler handler);
