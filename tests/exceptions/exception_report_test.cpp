// The unhandled-exception report: which of its addresses is a fault's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unistd.h>

#include "backtrace/backtrace_line.h"
#include "console/text_channel.h"
#include "exceptions/exception_classes.h"
#include "exceptions/exception_layer.h"
#include "failure/failure_state.h"

namespace {

// Ignores the address and writes only the kind, so the expected text does not depend on symbols or
// line tables.
short_text kind_line(std::uintptr_t, address_kind kind)
{
    short_text line;
    line.append(kind == address_kind::fault_address ? "fault" : "return");
    return line;
}

// The report of `record` as the exception layer writes it on standard error.
std::string report_of(const propagation_record& record)
{
    // These hooks, the line maker and the channel are globals shared with the other tests in the
    // process, so each is put back before returning.
    const error_to_exception_hook saved_error = error_to_exception;
    const fault_to_exception_hook saved_fault = fault_to_exception;
    const report_unhandled_exception_hook saved_report = report_unhandled_exception;
    const backtrace_line_maker saved_maker = format_backtrace_line;
    initialise_exception_layer();
    format_backtrace_line = kind_line;
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    const TextChannel saved_channel = report_on_error;
    // Points the error channel at the pipe. Nothing reads until the report is complete, so it has
    // to fit in the pipe's buffer.
    open_channel(report_on_error, pipe_ends[1], channel_mode::output);
    report_unhandled_exception(record);
    // Flushes what the channel still holds; this must come before the descriptor is closed and the
    // saved channel restored.
    write_out(report_on_error);
    // The read loop below ends only at end of file, which needs the last writing end closed;
    // otherwise it would block.
    close(pipe_ends[1]);
    report_on_error = saved_channel;
    format_backtrace_line = saved_maker;
    error_to_exception = saved_error;
    fault_to_exception = saved_fault;
    report_unhandled_exception = saved_report;
    std::string written;
    char buffer[1024];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        written.append(buffer, static_cast<std::size_t>(n));
    close(pipe_ends[0]);
    return written;
}

// A trap's report address is its faulting instruction; a raised error's, and
// every caller's, a return address.
TEST(UnhandledExceptionReport, OnlyATrapsOwnAddressIsAFaults)
{
    propagation_record trap;
    trap.fault_code = 205;
    // The copy made for the second case shares this handle, so the exception is deleted once,
    // after both reports.
    trap.exception = handle_of(make_exception(205, trap_state{}));
    trap.address = 0x10;
    trap.callers[0] = 0x20;
    trap.caller_count = 1;
    EXPECT_EQ(report_of(trap), "An unhandled exception occurred at $0000000000000010:\r\n"
                               "EOverflow: Floating point overflow\r\nfault\r\nreturn\r\n\r\n");
    propagation_record raised = trap;
    // Only fault_code differs between the two records: at 205 the first address is labelled a
    // fault, at 0 a return. The class and message stay EOverflow because the exception object is
    // the same.
    raised.fault_code = 0;
    EXPECT_EQ(report_of(raised), "An unhandled exception occurred at $0000000000000010:\r\n"
                                 "EOverflow: Floating point overflow\r\nreturn\r\nreturn\r\n\r\n");
    delete exception_of(trap.exception);
}

} // namespace
