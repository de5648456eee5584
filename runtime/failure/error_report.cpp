/*
 * Writes the report of a run-time error or a fault to a channel the caller supplies. Both reports
 * share one head and end with an empty line; the first walks its callers from error_frame while
 * writing, the second prints those already captured in the record.
 */
#include "failure/error_report.h"

#include <cstdint>
#include <span>

#include "backtrace/backtrace_line.h"
#include "callers/caller_walk.h"

namespace {

// Treats each address as a return address, so a faulting instruction's own address must go through
// write_report_head, which takes the kind.
void write_backtrace_lines(TextChannel& stream, std::span<const std::uintptr_t> addresses)
{
    for (const std::uintptr_t address : addresses) {
        write_text(stream, 0, format_backtrace_line(address, address_kind::return_address).view());
        end_write_line(stream);
    }
}

} // namespace

void write_report_head(TextChannel& stream, std::uint16_t code, std::uintptr_t address,
                       address_kind kind)
{
    short_text hex;
    append_address(hex, address);
    write_text(stream, 0, "Runtime error ");
    write_integer(stream, 0, code);
    write_text(stream, 0, " at $");
    write_text(stream, 0, hex.view());
    end_write_line(stream);
    write_text(stream, 0, format_backtrace_line(address, kind).view());
    end_write_line(stream);
}

void write_callers(TextChannel& stream, const stack_frame* frame)
{
    std::uintptr_t callers[1 + caller_dump_limit];
    // The array's size bounds the walk: with caller_dump_limit 8, at most 9 addresses. Entries
    // past count stay uninitialised and are not printed.
    const int count = walk_callers(frame, std::span(callers));
    write_backtrace_lines(stream, std::span(callers, count));
}

void write_run_time_error_report(TextChannel& stream)
{
    // Reads the globals that stop_with_error sets before it calls exit_program.
    write_report_head(stream, error_code, error_address, address_kind::return_address);
    write_callers(stream, error_frame);
    end_write_line(stream);
}

void write_fault_report(TextChannel& stream, const propagation_record& record)
{
    // A trap's report address is the faulting instruction's; a check
    // point's, the return from its call.
    write_report_head(stream, record.fault_code, record.address,
                      record.fault.at_return_address ? address_kind::return_address
                                                     : address_kind::fault_address);
    write_backtrace_lines(stream, std::span(record.callers, record.caller_count));
    end_write_line(stream);
}
