// Floating-point traps on Linux: the kernel delivers them as SIGFPE, with
// the machine state of the faulting instruction in the signal's context.
#include "platform/trap_handler.h"

#include <csignal>
#include <ucontext.h>

#include "trap_context.h"

namespace {

trap_handler installed_handler = nullptr;

void on_sigfpe(int, siginfo_t* info, void* context)
{
    // Sent by a process (kill, sigqueue, tgkill), not raised by an
    // instruction: no trap, so the signal's default action, as for the
    // console interrupt.
    if (info->si_code <= 0) {
        std::signal(SIGFPE, SIG_DFL);
        std::raise(SIGFPE);
        return;
    }
    trap_state state;
    state.kind = info->si_code == FPE_INTDIV   ? trap_kind::integer_divide
                 : info->si_code == FPE_INTOVF ? trap_kind::integer_overflow
                                               : trap_kind::floating_point;
    read_trap_context(*static_cast<const ucontext_t*>(context), state);
    // The handler leaves by an exception, out of the signal frame.
    installed_handler(state);
}

} // namespace

void install_trap_handler(trap_handler handler)
{
    installed_handler = handler;
    struct sigaction action {};
    action.sa_sigaction = on_sigfpe;
    // The handler is left by an exception, not by a return: SA_NODEFER keeps
    // SIGFPE unblocked afterwards.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
}
