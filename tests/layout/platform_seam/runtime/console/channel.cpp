// A room of the seam's, and a seam without rooms.
#include "platform/new_seam.h"
#include "platform/standard_handles.h"
