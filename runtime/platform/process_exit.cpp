// The end of the process, the same on every system: the C++ run-time's exit,
// which destroys the programs' globals and then ends the process with the
// status (on Windows by ExitProcess).
#include "platform/process_exit.h"

#include <cstdlib>

void end_process(int status)
{
    std::exit(status);
}
