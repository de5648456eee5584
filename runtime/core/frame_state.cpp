/*
 * Defines the shared error state with its starting values: no error recorded, the three hooks null
 * and back-trace lines in the plain form. The thread_local variables exist once per thread.
 */
#include "core/frame_state.h"

#include "core/backtrace_line.h"

std::int32_t exit_code = 0;
std::uint16_t error_code = 0;
std::uintptr_t error_address = 0;
const stack_frame* error_frame = nullptr;
constinit thread_local std::uint16_t io_result = 0;
constinit thread_local propagation_record pending_exception;

backtrace_line_maker format_backtrace_line = plain_backtrace_line;
error_to_exception_hook error_to_exception = nullptr;
fault_to_exception_hook fault_to_exception = nullptr;
report_unhandled_exception_hook report_unhandled_exception = nullptr;

std::uintptr_t stack_top = 0;
