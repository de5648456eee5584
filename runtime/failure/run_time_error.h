// The low-level stop of the run-time layer, for the rooms that detect a
// failure themselves (failure/, storage/): a run-time error reported at a
// given address with the callers from a given frame.
#pragma once

#include <cstdint>

#include "callers/caller_walk.h"
#include "platform/frame_chain.h"

// Stops with `code`: in the exception configuration through the exception
// layer's hook, otherwise by recording the error and calling exit_program.
[[noreturn]] void stop_with_error(std::uint16_t code, std::uintptr_t address,
                                  const stack_frame* frame);

// The frame of the routine that called the one running this.
#define CALLER_FRAME()                                                                             \
    (reinterpret_cast<const stack_frame*>(                                                         \
        calling_frame(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)))))
#define RETURN_ADDRESS() (reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)))
