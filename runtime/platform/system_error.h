// The translation of the system's error numbers, inside the platform room.
#pragma once

#include <cstdint>

// The platform's error number of a failed read to its run-time error number.
std::uint16_t translate_system_error(int error_number);
