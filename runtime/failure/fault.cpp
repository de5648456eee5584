#include "failure/fault.h"

#include "callers/caller_walk.h"
#include "failure/failure_state.h"
#include "platform/fp_control.h"
#include "platform/trap_handler.h"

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

// A trap that no floating-point condition explains: an integer overflow
// trap (215) or an integer division by zero (200).
std::uint16_t integer_fault_code(trap_kind kind)
{
    return kind == trap_kind::integer_overflow ? 215 : 200;
}

[[noreturn]] void on_floating_point_trap(const trap_state& state)
{
    std::uint32_t conditions = 0;
    if (state.has_fp_state) {
        conditions |= state.mxcsr & ~(state.mxcsr >> mxcsr_mask_shift) & fp_flags_all;
        conditions |= state.x87_status & ~state.x87_control & fp_flags_all;
    }

    propagation_record& record = pending_exception;
    record = propagation_record{};
    record.fault_code =
        conditions != 0 ? fault_to_error_code(conditions) : integer_fault_code(state.kind);
    record.fault = state;
    record.address = state.address;

    set_fp_control(default_fp_control, default_x87_control);

    // The first address is the return into the routine that called the
    // faulting one. The faulting routine may be a leaf without a frame of its
    // own, so the walk follows the call-frame information, not frame pointers.
    record.caller_count = capture_fault_callers(state.address, record.callers);

    throw failure_propagation{};
}

} // namespace

void install_fault_handler()
{
    install_trap_handler(on_floating_point_trap);
}
