// Between the trap delivery (fp_traps.cpp) and the stack walk (call_stack.cpp).
#pragma once

#include <cstdint>

// The faulting instruction's address for the return address that a trap
// delivered on this thread pushed; any other address unchanged.
std::uintptr_t trap_site_of(std::uintptr_t return_address);
