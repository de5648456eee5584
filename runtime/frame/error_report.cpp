/*
 * Writes a failure's code, address and back-trace lines to the given channel, taking them either
 * from the globals that stop_with_error sets or from a trap's record; flushing is left to the
 * caller, as exit_program does.
 */
#include "frame/error_report.h"

#include "core/backtrace_line.h"
#include "frame/caller_walk.h"

void write_report_head(TextChannel& stream, std::uint16_t code, std::uintptr_t address)
{
    short_text hex;
    append_address(hex, address);
    write_text(stream, 0, "Runtime error ");
    write_integer(stream, 0, code);
    write_text(stream, 0, " at $");
    write_text(stream, 0, hex.view());
    end_write_line(stream);
    write_text(stream, 0, format_backtrace_line(address).view());
    end_write_line(stream);
}

void write_run_time_error_report(TextChannel& stream)
{
    write_report_head(stream, error_code, error_address);
    dump_callers(stream, error_frame);
    end_write_line(stream);
}

void write_fault_report(TextChannel& stream, const propagation_record& record)
{
    write_report_head(stream, record.fault_code, record.address);
    // The trap handler captured these addresses before throwing, so no stack walk is needed after
    // unwinding.
    for (int i = 0; i < record.caller_count; ++i) {
        write_text(stream, 0, format_backtrace_line(record.callers[i]).view());
        end_write_line(stream);
    }
    end_write_line(stream);
}
