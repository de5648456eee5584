// What the process entry asks of the system before and as it runs the
// program's main routine.
#pragma once

// Makes writes into a closed pipe, or past the size limit of a file, fail
// instead of ending the process, so that the console reports them as
// run-time errors.
void prepare_standard_streams();

// Calls `routine` with an empty frame link, so that the chain of frame
// pointers (platform/frame_chain.h) ends at the routine's caller.
extern "C" void call_main_routine(void (*routine)());
