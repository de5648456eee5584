// Floating-point traps: the code of the raised conditions, the trap handler
// and the control it restores.
#include <gtest/gtest.h>

#include <cstdint>

#include "failure/failure_state.h"
#include "failure/fault.h"
#include "platform/fp_control.h"
#include "support/fp_state.h"

namespace {

TEST(FaultCodes, FirstConditionInTheFixedOrderDecides)
{
    struct code_case {
        fp_conditions conditions;
        std::uint16_t code;
    };
    const code_case cases[] = {
        {fp_invalid, 207},
        {fp_zero_divide, 208},
        {fp_overflow, 205},
        {fp_denormal, 206},
        {fp_underflow, 206},
        {fp_inexact, 207},
        {fp_overflow | fp_inexact, 205},
        {fp_zero_divide | fp_overflow, 208},
        {fp_denormal | fp_zero_divide, 206},
        {fp_invalid | fp_denormal | fp_overflow, 207},
        {fp_underflow | fp_inexact, 206},
    };
    for (const code_case& c : cases) EXPECT_EQ(fault_to_error_code(c.conditions), c.code);
}

volatile double huge_value = 1e300;
volatile double zero_value = 0.0;
volatile double one_value = 1.0;
volatile double denormal_value = 1e-310;
volatile double infinite_value = __builtin_inf();

volatile double sink;

// A leaf routine without a frame of its own, as the compiler makes them.
__attribute__((noinline)) void multiply_routine(double a, double b)
{
    sink = a * b;
}
__attribute__((noinline)) void divide_routine(double a, double b)
{
    sink = a / b;
}
// Called through pointers the optimiser cannot follow: clang takes a routine
// without calls for one that cannot throw, and would drop the handler around
// its call.
void (*volatile multiply)(double, double) = multiply_routine;
void (*volatile divide)(double, double) = divide_routine;

// Runs `operation` under the programs' floating-point control and returns
// the code of the trap it raised (0 for none).
template <class Operation> std::uint16_t trap_code(Operation operation)
{
    install_fault_handler();
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    std::uint16_t code = 0;
    set_program_fp_control();
    try {
        operation();
    } catch (const failure_propagation&) {
        code = pending_exception.fault_code;
        EXPECT_EQ(current_fp_state(), program_fp_state);
    }
    set_fp_control(0); // every condition masked for the rest of the tests
    return code;
}

// The traps themselves, on a processor that delivers them.
class FloatingPointTraps : public testing::Test {
  protected:
    void SetUp() override
    {
        if (!processor_delivers_fp_traps) GTEST_SKIP() << "this processor delivers no traps";
    }
};

TEST_F(FloatingPointTraps, TrappedConditionsGiveTheirCodes)
{
    EXPECT_EQ(trap_code([] { multiply(huge_value, huge_value); }), 205);
    EXPECT_EQ(trap_code([] { multiply(infinite_value, zero_value); }), 207);
    EXPECT_EQ(trap_code([] { divide(one_value, zero_value); }), 208);
    EXPECT_EQ(trap_code([] { divide(zero_value, zero_value); }), 207);
}

TEST_F(FloatingPointTraps, MaskedConditionsDoNotTrapNorChangeTheCode)
{
    EXPECT_EQ(trap_code([] { multiply(denormal_value, denormal_value); }), 0);
    EXPECT_EQ(trap_code([] { divide(one_value, 3.0); }), 0);
    // A denormal operand leaves its sticky flag; the overflow after it is still 205.
    EXPECT_EQ(trap_code([] {
                  multiply(denormal_value, one_value);
                  multiply(huge_value, huge_value);
              }),
              205);
}

TEST_F(FloatingPointTraps, ReportAddressIsTheFaultingInstructionInItsRoutine)
{
    trap_code([] { multiply(huge_value, huge_value); });
    const auto start = reinterpret_cast<std::uintptr_t>(&multiply_routine);
    EXPECT_GE(pending_exception.address, start);
    EXPECT_LT(pending_exception.address, start + 64);
    EXPECT_GE(pending_exception.caller_count, 1);
}

} // namespace
