// Between the trap delivery (x86_64/trap_handler.cpp) and the stack walk
// (x86_64/call_stack.cpp).
#pragma once

#include <cstdint>

// The faulting instruction's address for the return address that a trap
// delivered on this thread pushed; any other address unchanged.
std::uintptr_t trap_site_of(std::uintptr_t return_address);
