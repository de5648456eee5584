// The floating-point face: the trapped conditions and the raised flags
// through a masked stretch and back, on every processor (on one that
// delivers no traps the trapped set is the programs' own record).
#include <gtest/gtest.h>

#include "platform/fp_control.h"
#include "support/fp_state.h"

namespace {

// An operation computed at run time, on an operand read from a volatile copy.
double times(double x, double y)
{
    volatile double first = x;
    return first * y;
}

TEST(FpControl, AMaskedStretchClearsTheFlagsAndRestoringKeepsTheCallersAndTheGivenOnes)
{
    const fp_conditions trapped = fp_invalid | fp_overflow;
    set_fp_control(trapped);
    EXPECT_EQ(current_fp_state(), (fp_state{trapped, 0}));
    EXPECT_NE(times(1.0 / 3.0, 3.0), 0.0);
    const fp_conditions before = raised_conditions();
    EXPECT_EQ(before, fp_inexact);

    const saved_fp_control saved = mask_fp_traps();
    EXPECT_EQ(current_fp_state(), all_masked_fp_state);
    EXPECT_EQ(trapped_conditions(saved), trapped);
    // Masked: an overflow raises its flag and nothing more.
    EXPECT_EQ(times(1e300, 1e300), times(1e308, 10.0));
    EXPECT_EQ(raised_conditions() & fp_overflow, fp_overflow);

    restore_fp_traps(saved, fp_underflow);
    EXPECT_EQ(current_fp_state(), (fp_state{trapped, before | fp_underflow}));
    set_fp_control(0);
}

} // namespace
