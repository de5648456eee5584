// The product of two matrices of reals, fast and element for element the same
// as the plain loop: each element sums a[i][k] × b[k][j] from k = 0 upwards,
// starting at +0.0, the product rounded to binary64 and then the sum, with no
// fused multiply-add. Quiet NaNs pass through as the plain loop passes them
// (the first NaN product in k order, a[i][k]'s NaN before b[k][j]'s).
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/fp_control.h"
#include "product_kernel.h"
#include "storage/dynamic_array.h"

// Fills c, already sized `rows` by `columns`, with the product of a (`rows` by
// `inner`) and b (`inner` by `columns`); c shares no row with a or b.
//
// Its working storage, the packed panels, goes through the storage rule
// with room left for c's untouched rows; when the full panels do not fit it
// takes smaller ones, with the same results.
//
// The work runs with every floating-point trap masked. When it raises a
// condition that the caller's control word traps (with the programs' control:
// invalid operation, zero divide or overflow) on a processor that delivers
// traps, or when not even the smallest panels can be had, it returns false
// and c holds no defined values: the caller then runs the plain loop under
// its own control, whose first trap, in the plain loop's order, is the one to
// report. Otherwise it returns true and leaves the control and status word as
// the plain loop would have left it (on a processor without traps, with the
// flags of every condition raised).
bool multiply_matrices(const real_matrix& a, const real_matrix& b, real_matrix& c,
                       std::int32_t rows, std::int32_t inner, std::int32_t columns);

// Whether the fast product's c, which multiply_matrices computed, stands as
// it is. Where the processor traps, always: multiply_matrices has returned
// false at a fault. Where it does not, multiply_matrices runs to its end
// whatever conditions arise, and an overflow or an invalid operation leaves
// its element infinite or NaN for good: c stands when every element is
// finite, and otherwise each element that is not is computed again with its
// operations checked.
inline bool fast_element_stands(double element)
{
    return processor_delivers_fp_traps || std::isfinite(element);
}
inline bool fast_product_stands(const real_matrix& c, std::int32_t rows, std::int32_t columns)
{
    if (processor_delivers_fp_traps) return true;
    for (std::int32_t i = 0; i < rows; ++i)
        for (std::int32_t j = 0; j < columns; ++j)
            if (!std::isfinite(c[i][j])) return false;
    return true;
}

// The first kernel of the table (product_kernels.h) that this processor and
// its operating system run; multiply_matrices uses it.
const product_kernel& widest_product_kernel();

// multiply_matrices with the given kernel, which the processor must support,
// and panels that take no more than `room` bytes (working_storage_cost).
bool multiply_matrices_with(const product_kernel& kernel, const real_matrix& a,
                            const real_matrix& b, real_matrix& c, std::int32_t rows,
                            std::int32_t inner, std::int32_t columns, std::uint64_t room);

// The same with no bound on the panels but the system's own: for measuring
// the product apart from the reading of the capacity, which multiply_matrices
// does at every call.
bool multiply_matrices_with(const product_kernel& kernel, const real_matrix& a,
                            const real_matrix& b, real_matrix& c, std::int32_t rows,
                            std::int32_t inner, std::int32_t columns);
