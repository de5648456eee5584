#include "failure/fault.h"

#include "callers/caller_walk.h"
#include "failure/failure_state.h"
#include "failure/fp_checks.h"
#include "platform/fp_control.h"
#include "platform/trap_handler.h"

std::uint16_t fault_to_error_code(fp_conditions conditions)
{
    if (conditions & fp_invalid) return 207;
    if (conditions & fp_denormal) return 206;
    if (conditions & fp_zero_divide) return 208;
    if (conditions & fp_overflow) return 205;
    if (conditions & fp_underflow) return 206;
    return 207; // inexact
}

namespace {

// A trap that no floating-point condition explains: an integer overflow
// trap (215) or an integer division by zero (200).
std::uint16_t integer_fault_code(trap_kind kind)
{
    return kind == trap_kind::integer_overflow ? 215 : 200;
}

[[noreturn]] void on_floating_point_trap(const trap_state& state)
{
    const fp_conditions conditions = state.conditions;

    propagation_record& record = pending_exception;
    record = propagation_record{};
    record.fault_code =
        conditions != 0 ? fault_to_error_code(conditions) : integer_fault_code(state.kind);
    record.fault = state;
    record.address = state.address;

    set_program_fp_control();

    // The first address is the return into the routine that called the
    // faulting one. The faulting routine may be a leaf without a frame of its
    // own, so the walk follows the call-frame information, not frame pointers.
    record.caller_count = capture_fault_callers(state.address, record.callers);

    throw failure_propagation{};
}

} // namespace

// A check point's fault takes the path of a trap, at the check's return
// address: the same record, report and callers.
__attribute__((noinline)) void stop_with_fp_fault(fp_conditions fault, int /* site */)
{
    trap_state state;
    state.address = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    state.at_return_address = true;
    state.conditions = fault;
    on_floating_point_trap(state);
}

void install_fault_handler()
{
    install_trap_handler(on_floating_point_trap);
}
