// The standard handles of the process, on which the console's channels are
// opened. Each system's folder implements this (standard_handles.cpp).
#pragma once

#include <cstdint>

// A system handle: a file descriptor on Linux, a HANDLE on Windows.
using system_handle = std::intptr_t;

// The standard input (0), output (1) and error (2) handles.
system_handle standard_handle(int which);
