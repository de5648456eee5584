// A return address saved on the stack is the code address itself on x86-64.
#pragma once

#include <cstdint>

inline std::uintptr_t strip_return_address(std::uintptr_t saved)
{
    return saved;
}
