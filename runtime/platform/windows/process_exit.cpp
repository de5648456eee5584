// The end of the process on Windows: the C++ run-time's exit, which destroys
// the programs' globals and then ends the process by ExitProcess with the status.
#include "platform/platform.h"

#include <cstdlib>

void end_process(int status)
{
    std::exit(status);
}
