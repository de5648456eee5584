// The chain of frame pointers, which the caller walk follows without the
// unwinder. Each system's folder implements it (frame_chain.cpp).
#pragma once

#include <cstdint>

// strip_return_address(saved): a return address as saved in a frame, as the
// plain code address (the processor's own file: on aarch64 without its
// pointer authentication code).
#include "return_address.h"

// A routine's frame is the address 16 bytes below its canonical frame
// address: the slot where its prologue saved the caller's frame pointer,
// with its return address above it (where the frame pointer points on
// Linux). Returns the frame of the routine that called the one whose frame
// is `frame`, or 0 when that saved frame pointer is empty (the main
// routine's, called by call_main_routine).
std::uintptr_t calling_frame(std::uintptr_t frame);
