// The run-time error reports of the plain configuration.
#pragma once

#include "console/text_channel.h"
#include "core/frame_state.h"

// "Runtime error N at $ADDR", the address's back-trace line, the callers
// from error_frame, an empty line.
void write_run_time_error_report(TextChannel& stream);

// The same report for a platform fault: the captured callers in order.
void write_fault_report(TextChannel& stream, const propagation_record& record);

// "Runtime error N at $ADDR" and the line of that address.
void write_report_head(TextChannel& stream, std::uint16_t code, std::uintptr_t address);
