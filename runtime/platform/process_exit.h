// The end of the process, the same on every system (process_exit.cpp).
#pragma once

// Ends the process with `status` after the C++ run-time's exit (which
// destroys the programs' globals).
[[noreturn]] void end_process(int status);
