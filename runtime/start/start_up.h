// The start of a program: the start-up code calls the program's main routine,
// which begins with the module initialisation and ends with exit_program(0).
#pragma once

namespace program {
// Each program defines its main routine here; it never returns.
[[noreturn]] void main();
} // namespace program

// The module initialisation, the main routine's first action: the
// floating-point control, the core layer (the standard channels, io_result),
// the back-trace line module, the exception layer when the program passes
// its initialisation, and last the program's own module when it passes one
// (Ormelin's reads its number format).
// Called by the main routine itself: its return address tells the back-trace
// module where the programs' own source is.
void initialise_modules(void (*initialise_exception_layer)() = nullptr,
                        void (*initialise_program_module)() = nullptr);
