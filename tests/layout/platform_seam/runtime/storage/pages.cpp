// A room outside the seam's rooms.
#include "platform/standard_handles.h"
