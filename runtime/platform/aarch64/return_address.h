// A return address saved in a frame record on aarch64 carries a pointer
// authentication code in its upper bits when the routine signed it
// (-mbranch-protection). xpaclri takes it off the address in x30; it is a
// hint, so on a processor without pointer authentication it does nothing and
// the address is already plain.
#pragma once

#include <cstdint>

inline std::uintptr_t strip_return_address(std::uintptr_t saved)
{
    register std::uintptr_t address asm("x30") = saved;
    asm("hint #7" : "+r"(address)); // xpaclri
    return address;
}
