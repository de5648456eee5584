// What a program sees of the run-time layer, and all that its dialogue file
// includes of it beside its configuration (the exception layer's
// initialisation): the start (program::main, initialise_modules), the console
// statements (the channels, writing, reading numbers) with check_io_result
// after each, the decimal counter of a written index, the floating-point
// check points, the text forms of reals, the sizing of dynamic arrays, and
// exit_program at the end.
#pragma once

#include "console/decimal_counter.h"
#include "console/text_channel.h"
#include "console/text_input.h"
#include "failure/fp_checks.h"
#include "failure/program_stops.h"
#include "real_text/real_text.h"
#include "start/start_up.h"
#include "storage/dynamic_array.h"
