#include "frame/fault.h"

#include <csignal>
#include <ucontext.h>

#include "core/frame_state.h"
#include "frame/caller_walk.h"
#include "frame/fp_control.h"

std::uint16_t fault_to_error_code(std::uint32_t conditions)
{
    if (conditions & fp_flag_invalid) return 207;
    if (conditions & fp_flag_denormal) return 206;
    if (conditions & fp_flag_zero_divide) return 208;
    if (conditions & fp_flag_overflow) return 205;
    if (conditions & fp_flag_underflow) return 206;
    return 207; // precision
}

namespace {

// SIGFPE that no floating-point condition explains: an integer division by
// zero (200) or an integer overflow trap (215).
std::uint16_t integer_fault_code(int signal_code)
{
    return signal_code == FPE_INTOVF ? 215 : 200;
}

void on_floating_point_trap(int, siginfo_t* info, void* context)
{
    const auto* machine = &static_cast<const ucontext_t*>(context)->uc_mcontext;
    fault_record fault;
    fault.signal_code = info->si_code;
    fault.address = static_cast<std::uintptr_t>(machine->gregs[REG_RIP]);
    std::uint32_t conditions = 0;
    if (machine->fpregs != nullptr) {
        fault.mxcsr = machine->fpregs->mxcsr;
        fault.x87_status = machine->fpregs->swd;
        fault.x87_control = machine->fpregs->cwd;
        conditions |= fault.mxcsr & ~(fault.mxcsr >> mxcsr_mask_shift) & fp_flags_all;
        conditions |= fault.x87_status & ~fault.x87_control & fp_flags_all;
    }

    propagation_record& record = pending_exception;
    record = propagation_record{};
    record.fault_code =
        conditions != 0 ? fault_to_error_code(conditions) : integer_fault_code(info->si_code);
    record.fault = fault;
    record.address = fault.address;

    set_fp_control(default_fp_control, default_x87_control);

    // The first address is the return into the routine that called the
    // faulting one. The faulting routine may be a leaf without a frame of its
    // own, so the walk follows the call-frame information, not frame pointers.
    record.caller_count = capture_fault_callers(fault.address, record.callers);

    throw failure_propagation{};
}

} // namespace

void install_fault_handler()
{
    struct sigaction action {};
    action.sa_sigaction = on_floating_point_trap;
    // The handler is left by an exception, not by a return: SA_NODEFER keeps
    // SIGFPE unblocked afterwards.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
}
