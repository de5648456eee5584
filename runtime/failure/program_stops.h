// What a program's statements call of the failure room: check_io_result
// after every console operation, and exit_program at the end.
#pragma once

#include <cstdint>

#include "console/io_result.h"

// Clears io_result and stops with its code, reported at the return address of
// this call in the calling routine; it never returns. The site number (the
// statement's line) is not used: it only makes each call differ from every
// other, so that no optimiser may merge two statements' calls into one, which
// would report both at one line.
void stop_with_io_result(int site);

// Returns when io_result is 0; otherwise clears it and stops with its code,
// reported at the statement's place in the calling routine. A macro, so that
// the common case is one test of one word in the caller itself, and the call
// of the failure path carries the statement's own line in the debug
// information (an inlined routine's code carries its header's lines). The
// trap after the call, never reached, keeps the return address inside the
// calling routine even when the call ends it (after the call of a routine
// declared [[noreturn]] a compiler may place nothing, and the address would
// be the next routine's).
#define check_io_result()                                                                          \
    (__builtin_expect(io_result != 0, 0) ? (stop_with_io_result(__LINE__), __builtin_trap())       \
                                         : void())

// The exit sequence: the recorded run-time error's report, the output
// channels written through, the modules finalised, the process ended.
[[noreturn]] void exit_program(std::int32_t code);
