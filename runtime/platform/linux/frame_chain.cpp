// The chain of frame pointers on Linux.
#include "platform/frame_chain.h"

// The frame pointer points at the saved frame pointer of the caller.
std::uintptr_t calling_frame(std::uintptr_t frame)
{
    return *reinterpret_cast<const std::uintptr_t*>(frame);
}
