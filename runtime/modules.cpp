// The module initialisation, in its fixed order.
#include "debug_backtrace_line.h"
#include "fp_control.h"
#include "frame_state.h"
#include "start_up.h"
#include "text_channel.h"

void initialise_modules(void (*initialise_exception_layer)())
{
    set_fp_control(default_fp_control, default_x87_control);
    // The core layer: the standard channels and the I/O result.
    open_standard_channels();
    io_result = 0;
    initialise_debug_backtrace();
    if (initialise_exception_layer != nullptr) initialise_exception_layer();
}
