// The process entry of both programs and the outermost handler.
#include "start/start_up.h"

#include "console/text_channel.h"
#include "failure/error_report.h"
#include "failure/failure_state.h"
#include "failure/fault.h"
#include "failure/program_stops.h"
#include "platform/process_start.h"

namespace {

// A failure that no routine handled: its report, then the exit sequence.
[[noreturn]] void handle_unhandled_failure()
{
    propagation_record& record = pending_exception;
    if (record.exception == exception_handle::none && fault_to_exception != nullptr)
        record.exception = fault_to_exception(record.fault_code, record.fault);
    if (record.exception != exception_handle::none && report_unhandled_exception != nullptr) {
        report_unhandled_exception(record);
        exit_program(217);
    }
    // Plain configuration: a fault's report goes to standard output.
    write_fault_report(report_on_output, record);
    error_code = record.fault_code;
    exit_program(record.fault_code);
}

} // namespace

// Command-line arguments are ignored.
int main()
{
    exit_code = 0;
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    prepare_standard_streams();
    install_fault_handler();
    try {
        call_main_routine(program::main);
    } catch (const failure_propagation&) {
        handle_unhandled_failure();
    }
    exit_program(0);
}
