#include "failure/run_time_error.h"

#include <cstdlib>

#include "console/text_channel.h"
#include "failure/error_report.h"
#include "failure/failure_state.h"
#include "failure/program_stops.h"
#include "platform/process_exit.h"

__attribute__((noinline)) void stop_with_io_result(int /* site */)
{
    const std::uint16_t code = io_result;
    io_result = 0;
    stop_with_error(code, RETURN_ADDRESS(), CALLER_FRAME());
}

void stop_with_error(std::uint16_t code, std::uintptr_t address, const stack_frame* frame)
{
    if (error_to_exception != nullptr) {
        error_to_exception(code, address, frame);
        std::abort(); // a raise does not return
    }
    error_code = code;
    error_address = address;
    error_frame = frame;
    exit_program(code);
}

void exit_program(std::int32_t code)
{
    exit_code = code;
    // Nothing here checks I/O results: after a failed write the remaining
    // writes do nothing, and the process still ends with exit_code.
    if (error_address != 0) write_run_time_error_report(report_on_error);
    flush_channel(standard_output);
    flush_channel(error_output);
    flush_channel(report_on_output);
    flush_channel(report_on_error);
    // The modules are finalised by the C++ run-time's exit: the program's
    // globals (its matrices or array) are destroyed, in reverse order of
    // construction; the run-time layer's own state needs no finalisation.
    end_process(exit_code);
}
