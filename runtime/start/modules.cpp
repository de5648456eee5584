// The module initialisation, in its fixed order.
#include "backtrace/debug_backtrace_line.h"
#include "console/io_result.h"
#include "console/text_channel.h"
#include "platform/fp_control.h"
#include "start/start_up.h"

void initialise_modules(void (*initialise_exception_layer)(), void (*initialise_program_module)())
{
    set_program_fp_control();
    // The core layer: the standard channels and the I/O result.
    open_standard_channels();
    io_result = 0;
    // The main routine calls the module initialisation first: the return
    // address lies inside it, in the programs' own source.
    initialise_debug_backtrace(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
    if (initialise_exception_layer != nullptr) initialise_exception_layer();
    if (initialise_program_module != nullptr) initialise_program_module();
}
