// The end of the process on Linux: the C++ run-time's exit.
#include "platform/platform.h"

#include <cstdlib>

void end_process(int status)
{
    std::exit(status);
}
