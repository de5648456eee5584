// The faults that the floating-point check points find in a result and its
// operands: what a trap reports for the same operation.
#include <gtest/gtest.h>

#include <limits>

#include "failure/fault.h"
#include "failure/fp_checks.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Each operation on an operand read from a volatile copy, so that it is
// computed at run time as a program computes it.
double sum(double x, double y)
{
    volatile double first = x;
    return first + y;
}
double product(double x, double y)
{
    volatile double first = x;
    return first * y;
}
double quotient(double x, double y)
{
    volatile double first = x;
    return first / y;
}

struct operation_case {
    char operation;
    double x, y;
    std::uint16_t code; // the run-time error a trap gives; 0 for none
};

TEST(FpChecks, FindWhatATrapReports)
{
    const operation_case cases[] = {
        {'+', 1e308, 1e308, 205}, {'+', -1e308, -1e308, 205}, {'+', inf, -inf, 207},
        {'+', inf, 1.0, 0},       {'+', inf, inf, 0},         {'+', nan, 1.0, 0},
        {'+', nan, -inf, 0},      {'+', 0.1, 0.2, 0},         {'+', 1e-310, 1e-310, 0},
        {'*', 1e200, 1e200, 205}, {'*', -1e200, 1e200, 205},  {'*', inf, 0.0, 207},
        {'*', 0.0, -inf, 207},    {'*', inf, 2.0, 0},         {'*', nan, 0.0, 0},
        {'*', 1e-200, 1e-200, 0}, {'/', 0.0, 0.0, 207},       {'/', inf, -inf, 207},
        {'/', 1.0, 0.0, 208},     {'/', -1.0, -0.0, 208},     {'/', 1e308, 1e-10, 205},
        {'/', inf, 0.0, 0},       {'/', nan, 0.0, 0},         {'/', 0.0, nan, 0},
        {'/', 1.0, inf, 0},       {'/', 1e-310, 3.0, 0},      {'/', 12.0, 3.0, 0},
    };
    for (const operation_case& c : cases) {
        fp_conditions fault = 0;
        if (c.operation == '+') fault = fp_fault_of_sum_or_product(sum(c.x, c.y), c.x, c.y);
        if (c.operation == '*') fault = fp_fault_of_sum_or_product(product(c.x, c.y), c.x, c.y);
        if (c.operation == '/') fault = fp_fault_of_quotient(quotient(c.x, c.y), c.x, c.y);
        EXPECT_EQ(fault == 0 ? 0 : fault_to_error_code(fault), c.code)
            << c.x << " " << c.operation << " " << c.y;
    }
}

} // namespace
