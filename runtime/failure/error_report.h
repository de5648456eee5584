// The run-time error reports of the plain configuration.
#pragma once

#include "backtrace/code_address.h"
#include "console/text_channel.h"
#include "failure/failure_state.h"

// "Runtime error N at $ADDR", the address's back-trace line, the callers
// from error_frame, an empty line.
void write_run_time_error_report(TextChannel& stream);

// The same report for a platform fault: the captured callers in order.
void write_fault_report(TextChannel& stream, const propagation_record& record);

// The back-trace lines of the callers from `frame` outward (walk_callers),
// at most 1 + caller_dump_limit.
void write_callers(TextChannel& stream, const stack_frame* frame);

// "Runtime error N at $ADDR" and the line of that address, a return address
// or a fault's own.
void write_report_head(TextChannel& stream, std::uint16_t code, std::uintptr_t address,
                       address_kind kind);
