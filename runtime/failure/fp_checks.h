// The floating-point check points of a program's statements. Where the
// processor delivers no traps (platform/fp_control.h), each follows one
// operation and stops with the fault that a trap would have reported there,
// from the statement's own line; where it traps, each is nothing.
//
// They test the values, not the processor's flags: the optimiser keeps no
// order between an operation and a read of the flags (it may even delete an
// operation whose result is unused), but it computes every value it tests.
#pragma once

#include <cmath>

#include "platform/fp_control.h"

// The condition that a trap would report for `result`, computed from the
// operands x and y by a sum or a product: an invalid operation for a NaN
// made of two operands that are not (an infinity minus itself, an infinity
// times 0), an overflow for an infinity made of two finite operands. None
// otherwise, so that NaNs and infinities pass through.
inline fp_conditions fp_fault_of_sum_or_product(double result, double x, double y)
{
    if (std::isfinite(result) || std::isnan(x) || std::isnan(y)) return 0;
    if (std::isnan(result)) return fp_invalid;
    return std::isinf(x) || std::isinf(y) ? 0 : fp_overflow;
}

// The same for the quotient x / y: invalid for 0/0 and an infinity over an
// infinity, a zero divide for a finite non-zero x over a zero, an overflow
// for an infinity out of two finite operands.
inline fp_conditions fp_fault_of_quotient(double result, double x, double y)
{
    if (std::isfinite(result) || std::isnan(x) || std::isnan(y)) return 0;
    if (std::isnan(result)) return fp_invalid;
    if (std::isinf(x)) return 0;
    return y == 0 ? fp_zero_divide : fp_overflow;
}

// Reports the fault as a trap at the return address of this call, in the
// calling routine, would be reported, and never returns. The site number
// (the statement's line) only makes each call differ from every other, as
// with stop_with_io_result.
[[noreturn]] void stop_with_fp_fault(fp_conditions fault, int site);

// A check point: a macro, so that the failure path's call carries the
// statement's own line, with a trap after it that keeps its return address
// inside the calling routine (see check_io_result).
#define check_fp_fault(fault)                                                                      \
    (processor_delivers_fp_traps || __builtin_expect((fault) == 0, 1)                              \
         ? void()                                                                                  \
         : (stop_with_fp_fault((fault), __LINE__), __builtin_trap()))

// After `result` = x + y, x * y or x / y.
#define check_fp_sum(result, x, y) check_fp_fault(fp_fault_of_sum_or_product(result, x, y))
#define check_fp_product(result, x, y) check_fp_fault(fp_fault_of_sum_or_product(result, x, y))
#define check_fp_quotient(result, x, y) check_fp_fault(fp_fault_of_quotient(result, x, y))
