// The state of a failure: the recorded run-time error, the exit code, the
// failure in propagation and its records, the exception layer's hooks, and
// the settings of the reports' callers; defined in failure_state.cpp.
#pragma once

#include <cstdint>

#include "callers/caller_walk.h"
#include "platform/trap_state.h"

// An exception object of the exception layer, opaque below it: the layer
// alone makes, reads and converts it (exceptions/exception_classes.h).
enum class exception_handle : std::uintptr_t { none = 0 };

// What a failure leaves for the outermost handler while it propagates.
struct propagation_record {
    exception_handle exception = exception_handle::none; // none in the plain configuration
    std::uint16_t fault_code = 0;                        // non-zero for a platform fault
    trap_state fault;           // the platform's account of the trap, for a platform fault
    std::uintptr_t address = 0; // where the failure is reported
    std::uintptr_t callers[capture_limit] = {};
    int caller_count = 0;
};

// The hooks of the exception layer; all absent in the plain configuration.
using error_to_exception_hook = void (*)(std::uint16_t code, std::uintptr_t address,
                                         const stack_frame* frame);
using fault_to_exception_hook = exception_handle (*)(std::uint16_t code, const trap_state& fault);
using report_unhandled_exception_hook = void (*)(const propagation_record& record);

// Thrown from a failure to the outermost handler, which finds what happened
// in pending_exception.
struct failure_propagation {};

extern std::int32_t exit_code;
extern std::uint16_t error_code;
extern std::uintptr_t error_address; // 0: no run-time error recorded
extern const stack_frame* error_frame;
extern constinit thread_local propagation_record pending_exception;

extern error_to_exception_hook error_to_exception;
extern fault_to_exception_hook fault_to_exception;
extern report_unhandled_exception_hook report_unhandled_exception;

// A report's callers are at most 1 + caller_dump_limit lines (its stream is
// always one of the standard ones).
inline constexpr int caller_dump_limit = 8;
