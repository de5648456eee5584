// The longest path, with its ending zero, that the platform room hands out
// (a loaded image's path and name) or builds (system files, debug files'
// places).
#pragma once

#include <cstddef>

inline constexpr std::size_t max_path_length = 4096;
