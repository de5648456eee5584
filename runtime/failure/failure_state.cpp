/*
 * Defines the state shared between recording and reporting a failure; the pending record exists
 * per thread, the rest once per process.
 */
#include "failure/failure_state.h"

std::int32_t exit_code = 0;
std::uint16_t error_code = 0;
std::uintptr_t error_address = 0;
const stack_frame* error_frame = nullptr;
constinit thread_local propagation_record pending_exception;

error_to_exception_hook error_to_exception = nullptr;
fault_to_exception_hook fault_to_exception = nullptr;
report_unhandled_exception_hook report_unhandled_exception = nullptr;
