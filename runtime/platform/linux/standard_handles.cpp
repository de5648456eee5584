// The standard handles on Linux: file descriptors 0, 1 and 2.
#include "platform/standard_handles.h"

system_handle standard_handle(int which)
{
    return which;
}
