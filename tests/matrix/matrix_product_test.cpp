// The fast matrix product against the plain loop: the same bits in every
// element, the same sticky flags, and the same first trap.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif
#include <vector>

#include "failure/failure_state.h"
#include "failure/fault.h"
#include "failure/fp_checks.h"
#include "matrix_product.h"
#include "platform/fp_control.h"
#include "product_kernels.h"
#include "storage/storage.h"
#include "support/fp_state.h"

namespace {

// A call that clang cannot see through. clang does not count a trapping
// floating-point operation as one that may throw, even with
// -fnon-call-exceptions: a routine of this file that only computes would be
// taken as one that never throws, and a trap unwinding out of it would pass
// by the handler of trap_code inlined into its caller.
void (*volatile opaque_call)() = [] {};

// The plain loop as the program runs it.
void plain_loop(const real_matrix& a, const real_matrix& b, real_matrix& c, std::int32_t rows,
                std::int32_t inner, std::int32_t columns)
{
    opaque_call();
    for (std::int32_t i = 0; i < rows; ++i) {
        for (std::int32_t j = 0; j < columns; ++j) {
            double s = 0.0;
            for (std::int32_t k = 0; k < inner; ++k) s = a[i][k] * b[k][j] + s;
            c[i][j] = s;
        }
    }
}
// Called through a pointer the optimiser cannot follow: clang takes a routine
// without calls for one that cannot throw, and would drop the handler around
// its call, which a trap leaves by an exception.
void (*volatile plain_product)(const real_matrix&, const real_matrix&, real_matrix&, std::int32_t,
                               std::int32_t, std::int32_t) = plain_loop;

// The plain loop as the program runs it where the processor delivers no
// traps: after the fast product (`fast`), only the elements it left not
// finite, each product and each sum checked in turn; without it, all.
__attribute__((noinline)) void checked_plain_product(const real_matrix& a, const real_matrix& b,
                                                     real_matrix& c, std::int32_t rows,
                                                     std::int32_t inner, std::int32_t columns,
                                                     bool fast)
{
    for (std::int32_t i = 0; i < rows; ++i) {
        for (std::int32_t j = 0; j < columns; ++j) {
            if (fast && fast_element_stands(c[i][j])) continue;
            double s = 0.0;
            for (std::int32_t k = 0; k < inner; ++k) {
                const double p = a[i][k] * b[k][j];
                if (const fp_conditions fault = fp_fault_of_sum_or_product(p, a[i][k], b[k][j]))
                    stop_with_fp_fault(fault, 0);
                const double sum = p + s;
                if (const fp_conditions fault = fp_fault_of_sum_or_product(sum, p, s))
                    stop_with_fp_fault(fault, 0);
                s = sum;
            }
            c[i][j] = s;
        }
    }
}

// A matrix sized as the program sizes it, each element from `next`.
template <class Next> real_matrix make_matrix(std::int32_t rows, std::int32_t columns, Next next)
{
    real_matrix m;
    set_length(m, rows, columns);
    for (std::int32_t i = 0; i < rows; ++i)
        for (std::int32_t j = 0; j < columns; ++j) m[i][j] = next();
    return m;
}

// A product matrix filled with a value that no product gives here, so that an
// element left unwritten shows.
real_matrix product_matrix(std::int32_t rows, std::int32_t columns)
{
    return make_matrix(rows, columns, [] { return -12345.0; });
}

constexpr double inf = __builtin_inf();

// The one NaN that a program can read or make: the reader's, which is also
// the one that an invalid operation gives.
const double program_nan = std::bit_cast<double>(0xFFF8000000000000u);

// Values of every kind that a program can read or make: ordinary numbers over
// a wide range of exponents, and with probability `special` one of the values
// that the IEEE rules treat apart.
class value_source {
  public:
    value_source(unsigned seed, double special) : random_(seed), special_(special) {}

    double operator()()
    {
        if (std::uniform_real_distribution<double>(0, 1)(random_) >= special_) {
            const double mantissa = std::uniform_real_distribution<double>(-1, 1)(random_);
            return std::ldexp(mantissa, std::uniform_int_distribution<int>(-8, 8)(random_));
        }
        const std::uint64_t payload = random_();
        switch (random_() % 10) {
        case 0:
            return 0.0;
        case 1:
            return -0.0;
        case 2:
            return inf;
        case 3:
            return -inf;
        case 4:
            return program_nan;
        case 5:
            return std::bit_cast<double>(payload & 0x800FFFFFFFFFFFFFu); // subnormal or zero
        case 6:
            return (payload & 1 ? -1 : 1) * DBL_MAX;
        case 7:
            return (payload & 1 ? -1e300 : 1e300);
        case 8:
            return (payload & 1 ? -DBL_MIN : DBL_MIN);
        default:
            return (payload & 1 ? -1e-300 : 1e-300);
        }
    }

  private:
    std::mt19937_64 random_;
    double special_;
};

struct shape {
    std::int32_t rows, inner, columns;
};

std::string describe(const shape& s)
{
    return std::to_string(s.rows) + "x" + std::to_string(s.inner) + "x" + std::to_string(s.columns);
}

// Sizes around the tiles (6 rows by 4, 8 or 32 columns) and the blocks (48
// rows, 512 deep, 1024 columns; with AVX-512 1024 deep), empty, single, tall
// and wide.
const shape shapes[] = {
    {0, 0, 0},     {0, 5, 3},      {3, 0, 5},       {4, 5, 0},     {1, 1, 1},       {1, 9, 1},
    {2, 3, 5},     {6, 8, 8},      {7, 9, 13},      {12, 1, 16},   {5, 17, 3},      {11, 256, 9},
    {13, 257, 7},  {145, 30, 17},  {150, 600, 21},  {300, 4, 3},   {3, 4, 300},     {2, 1000, 2},
    {1, 5, 4101},  {64, 64, 64},   {97, 40, 9},     {7, 3, 1025},  {98, 300, 1030}, {6, 129, 32},
    {13, 128, 33}, {193, 130, 63}, {200, 20, 1056}, {49, 513, 33},  {50, 1030, 70},  {13, 2049, 33},
};

// Every kernel of the table; those that this processor cannot run are
// reported skipped.
void skip_unless_supported(const product_kernel& kernel)
{
    if (!kernel.supported())
        GTEST_SKIP() << "this processor cannot run the " << kernel.name << " kernel";
}

class MatrixProduct : public testing::TestWithParam<product_kernel> {
  protected:
    void SetUp() override
    {
        skip_unless_supported(GetParam());
        set_fp_control(0);
    }
    void TearDown() override { set_fp_control(0); }

    // Runs both products with every condition masked, the fast one with
    // panels within `room`, and compares the bits of every element and the
    // sticky flags left.
    void expect_same_as_plain_loop(const shape& s, value_source& values,
                                   std::uint64_t room = UINT64_MAX)
    {
        SCOPED_TRACE(describe(s));
        const real_matrix a = make_matrix(s.rows, s.inner, std::ref(values));
        const real_matrix b = make_matrix(s.inner, s.columns, std::ref(values));
        real_matrix expected = product_matrix(s.rows, s.columns);
        real_matrix actual = product_matrix(s.rows, s.columns);

        set_fp_control(0);
        plain_product(a, b, expected, s.rows, s.inner, s.columns);
        const fp_state plain_control = current_fp_state();
        set_fp_control(0);
        ASSERT_TRUE(
            multiply_matrices_with(GetParam(), a, b, actual, s.rows, s.inner, s.columns, room));
        EXPECT_EQ(current_fp_state(), plain_control);

        int mismatches = 0;
        for (std::int32_t i = 0; i < s.rows; ++i) {
            for (std::int32_t j = 0; j < s.columns; ++j) {
                const auto want = std::bit_cast<std::uint64_t>(expected[i][j]);
                const auto got = std::bit_cast<std::uint64_t>(actual[i][j]);
                if (want != got && ++mismatches <= 5)
                    ADD_FAILURE() << "c[" << i << "][" << j << "]: " << std::hex << got
                                  << " instead of " << want;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
};

TEST_P(MatrixProduct, OrdinaryValuesGiveThePlainLoopsBits)
{
    value_source values(1, 0.0);
    for (const shape& s : shapes) expect_same_as_plain_loop(s, values);
}

// Zeros of both signs, infinities, the NaN (several in one sum), subnormals
// and values whose products overflow or underflow, sparse and dense.
TEST_P(MatrixProduct, SpecialValuesGiveThePlainLoopsBitsAndFlags)
{
    unsigned seed = 2;
    for (const double special : {0.01, 0.1, 0.5, 1.0}) {
        SCOPED_TRACE(special);
        value_source values(seed++, special);
        for (const shape& s : shapes) expect_same_as_plain_loop(s, values);
    }
}

// The panels within the room they are given: smaller ones when the full
// ones do not fit (narrower b blocks, then fewer a rows, then less depth),
// down to one tile's panels of one term, 6 reals of a and the kernel's
// columns of b, each in 64-byte steps; the plain loop's bits in every case.
// With less room than that the product fails at once, c and the control as
// they were.
TEST_P(MatrixProduct, SmallerPanelsWithinTheRoomGiveThePlainLoopsBits)
{
    const std::size_t b_panel = (GetParam().columns * sizeof(double) + 63) / 64 * 64;
    const std::uint64_t smallest = working_storage_cost(64 + b_panel);
    const shape sizes[] = {{98, 300, 1030}, {193, 130, 63}, {13, 257, 7}, {1, 5, 4101}};
    value_source values(7, 0.1);
    for (const std::uint64_t room :
         {std::uint64_t{1} << 20, std::uint64_t{64} << 10, std::uint64_t{4} << 10, smallest}) {
        SCOPED_TRACE(room);
        for (const shape& s : sizes) expect_same_as_plain_loop(s, values, room);
    }

    const real_matrix a = make_matrix(98, 300, [] { return 1.0; });
    const real_matrix b = make_matrix(300, 1030, [] { return 1.0; });
    real_matrix c = product_matrix(98, 1030);
    set_fp_control(0);
    EXPECT_FALSE(multiply_matrices_with(GetParam(), a, b, c, 98, 300, 1030, smallest - 1));
    EXPECT_EQ(current_fp_state(), all_masked_fp_state);
    for (std::int32_t i = 0; i < 98; ++i)
        for (std::int32_t j = 0; j < 1030; ++j) ASSERT_EQ(c[i][j], -12345.0) << i << "," << j;
}

TEST_P(MatrixProduct, NegativeZeroProductsSumToPositiveZero)
{
    const real_matrix a = make_matrix(2, 3, [] { return -0.0; });
    const real_matrix b = make_matrix(3, 9, [] { return 1.0; });
    real_matrix c = product_matrix(2, 9);
    ASSERT_TRUE(multiply_matrices_with(GetParam(), a, b, c, 2, 3, 9));
    for (std::int32_t i = 0; i < 2; ++i)
        for (std::int32_t j = 0; j < 9; ++j)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(c[i][j]), 0u) << i << "," << j;
}

// The code of the first trap that `operation` raises under the programs'
// control and fault handler, 0 for none.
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
    }
    set_fp_control(0);
    return code;
}

// One value put into a (`in_a`) or b at [i][j]; every other element is 1.
struct planted {
    bool in_a;
    std::int32_t i, j;
    double value;
};

struct trap_case {
    const char* name;
    shape size;
    std::vector<planted> values;
    std::uint16_t code;
};

const trap_case trap_cases[] = {
    {"product_overflows", {1, 1, 1}, {{true, 0, 0, 1e200}, {false, 0, 0, 1e200}}, 205},
    {"sum_overflows", {1, 2, 1}, {{true, 0, 0, 1e308}, {true, 0, 1, 1e308}}, 205},
    {"infinity_times_zero", {1, 1, 1}, {{true, 0, 0, inf}, {false, 0, 0, 0.0}}, 207},
    {"opposite_infinities_added", {1, 2, 1}, {{true, 0, 0, inf}, {true, 0, 1, -inf}}, 207},
    // Both in one sum: the lower k decides.
    {"overflow_then_invalid",
     {1, 2, 1},
     {{true, 0, 0, 1e200}, {false, 0, 0, 1e200}, {true, 0, 1, inf}, {false, 1, 0, 0.0}},
     205},
    {"invalid_then_overflow",
     {1, 2, 1},
     {{true, 0, 0, inf}, {false, 0, 0, 0.0}, {true, 0, 1, 1e200}, {false, 1, 0, 1e200}},
     207},
    // In two elements: the first element in row order decides, even though
    // the other one's trap comes at a lower k.
    {"invalid_in_an_earlier_column",
     {1, 2, 2},
     {{true, 0, 0, 1e200}, {false, 0, 1, 1e200}, {true, 0, 1, inf}, {false, 1, 0, 0.0}},
     207},
    {"overflow_in_an_earlier_row",
     {2, 2, 1},
     {{true, 0, 1, 1e200}, {false, 1, 0, 1e200}, {true, 1, 0, inf}, {false, 0, 0, 0.0}},
     205},
    {"in_an_edge_tile", {8, 2, 11}, {{true, 7, 1, inf}, {false, 1, 10, 0.0}}, 207},
    {"past_the_first_blocks",
     {150, 600, 20},
     {{true, 149, 599, 1e300}, {false, 599, 19, 1e300}},
     205},
};

void PrintTo(const trap_case& c, std::ostream* os)
{
    *os << c.name;
}

class MatrixProductTraps : public testing::TestWithParam<std::tuple<trap_case, product_kernel>> {
  protected:
    void SetUp() override { skip_unless_supported(std::get<1>(GetParam())); }
};

TEST_P(MatrixProductTraps, FastProductFailsAndThePlainLoopGivesTheFirstTrap)
{
    if (!processor_delivers_fp_traps) GTEST_SKIP() << "this processor delivers no traps";
    // Not a structured binding: clang 14 cannot capture one in a lambda.
    const trap_case& c = std::get<0>(GetParam());
    const product_kernel& kernel = std::get<1>(GetParam());
    const shape& s = c.size;
    real_matrix a = make_matrix(s.rows, s.inner, [] { return 1.0; });
    real_matrix b = make_matrix(s.inner, s.columns, [] { return 1.0; });
    for (const planted& p : c.values) (p.in_a ? a : b)[p.i][p.j] = p.value;
    real_matrix product = product_matrix(s.rows, s.columns);

    bool fast = true;
    fp_state control_after{};
    EXPECT_EQ(trap_code([&] {
                  fast = multiply_matrices_with(kernel, a, b, product, s.rows, s.inner, s.columns);
                  control_after = current_fp_state();
              }),
              0);
    EXPECT_FALSE(fast);
    EXPECT_EQ(control_after, program_fp_state);

    const std::uint16_t plain_alone =
        trap_code([&] { plain_product(a, b, product, s.rows, s.inner, s.columns); });
    EXPECT_EQ(plain_alone, c.code);
    // As the program runs it: the fast product, then the plain loop when it fails.
    EXPECT_EQ(trap_code([&] {
                  if (!multiply_matrices(a, b, product, s.rows, s.inner, s.columns))
                      plain_product(a, b, product, s.rows, s.inner, s.columns);
              }),
              plain_alone);
}

// Without traps the fast product runs to its end and leaves its faults in
// elements that are not finite; the checked loop over those, or over all of
// them, finds the fault that the first trap reports where traps are delivered.
TEST_P(MatrixProductTraps, WithoutTrapsTheFastProductLeavesItsFaultsToTheCheckedLoop)
{
    if (processor_delivers_fp_traps) GTEST_SKIP() << "this processor delivers traps";
    const trap_case& c = std::get<0>(GetParam());
    const product_kernel& kernel = std::get<1>(GetParam());
    const shape& s = c.size;
    real_matrix a = make_matrix(s.rows, s.inner, [] { return 1.0; });
    real_matrix b = make_matrix(s.inner, s.columns, [] { return 1.0; });
    for (const planted& p : c.values) (p.in_a ? a : b)[p.i][p.j] = p.value;
    real_matrix product = product_matrix(s.rows, s.columns);

    bool fast = false;
    fp_state control_after{};
    EXPECT_EQ(trap_code([&] {
                  fast = multiply_matrices_with(kernel, a, b, product, s.rows, s.inner, s.columns);
                  control_after = current_fp_state();
              }),
              0);
    EXPECT_TRUE(fast);
    EXPECT_EQ(control_after.trapped, program_trapped_conditions);
    EXPECT_FALSE(fast_product_stands(product, s.rows, s.columns));
    EXPECT_EQ(
        trap_code([&] { checked_plain_product(a, b, product, s.rows, s.inner, s.columns, true); }),
        c.code);
    EXPECT_EQ(
        trap_code([&] { checked_plain_product(a, b, product, s.rows, s.inner, s.columns, false); }),
        c.code);
    // As the program runs it.
    EXPECT_EQ(trap_code([&] {
                  const bool done = multiply_matrices(a, b, product, s.rows, s.inner, s.columns);
                  if (!done || !fast_product_stands(product, s.rows, s.columns))
                      checked_plain_product(a, b, product, s.rows, s.inner, s.columns, done);
              }),
              c.code);
}

INSTANTIATE_TEST_SUITE_P(, MatrixProductTraps,
                         testing::Combine(testing::ValuesIn(trap_cases),
                                          testing::ValuesIn(product_kernels)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// Quiet NaNs, infinities without an invalid operation, subnormal operands and
// underflow do not trap: the product succeeds under the programs' control and
// leaves the flags as the plain loop leaves them, the trapped ones clear. The
// sizes leave partial tiles, whose extra lanes must not meet an infinity with
// a zero of their own.
TEST_P(MatrixProduct, UntrappedConditionsSucceedUnderTheProgramsControl)
{
    const double a_values[] = {program_nan, 1e-310, inf, 1e-200, 3.0};
    const double b_values[] = {1e-310, 1e-200, 3.0, inf};
    int next = 0;
    const real_matrix a = make_matrix(3, 4, [&] { return a_values[next++ % 5]; });
    const real_matrix b = make_matrix(4, 5, [&] { return b_values[next++ % 4]; });
    real_matrix expected = product_matrix(3, 5);
    real_matrix actual = product_matrix(3, 5);

    fp_state plain_control{}, fast_control{};
    bool fast = false;
    EXPECT_EQ(trap_code([&] {
                  plain_product(a, b, expected, 3, 4, 5);
                  plain_control = current_fp_state();
              }),
              0);
    EXPECT_EQ(trap_code([&] {
                  fast = multiply_matrices_with(GetParam(), a, b, actual, 3, 4, 5);
                  fast_control = current_fp_state();
              }),
              0);
    EXPECT_TRUE(fast);
    EXPECT_EQ(fast_control, plain_control);
    EXPECT_EQ(plain_control.trapped, program_trapped_conditions);
    EXPECT_EQ(plain_control.raised & ~(fp_denormal | fp_underflow | fp_inexact), 0u);
    for (std::int32_t i = 0; i < 3; ++i)
        for (std::int32_t j = 0; j < 5; ++j)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(actual[i][j]),
                      std::bit_cast<std::uint64_t>(expected[i][j]));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
// In a child process: the address space limited to what is in use now plus
// 1 MiB, and the heap's free space used up down to blocks of 64 bytes, then
// in every size of the heap's per-size caches, so that no larger block can be
// had.
[[noreturn]] void multiply_without_storage(const product_kernel& kernel, const real_matrix& a,
                                           const real_matrix& b, real_matrix& c, std::int32_t rows,
                                           std::int32_t inner, std::int32_t columns)
{
    long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) _exit(2);
    std::fclose(statm);
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (1 << 20);
    const rlimit address_space{limit, limit};
    if (setrlimit(RLIMIT_AS, &address_space) != 0) _exit(3);
    // Each block holds the previous one's address, so that none is unused.
    void* blocks = nullptr;
    const auto use_up = [&](std::size_t size) {
        while (void* block = std::malloc(size)) {
            *static_cast<void**>(block) = blocks;
            blocks = block;
        }
    };
    for (std::size_t size = 1 << 20; size >= 64; size /= 2) use_up(size);
    for (std::size_t size = 1032; size >= 16; size -= 8) use_up(size);
    asm volatile("" : : "r"(blocks) : "memory");
    const bool done = multiply_matrices_with(kernel, a, b, c, rows, inner, columns);
    _exit(done ? 4 : current_fp_state() != all_masked_fp_state ? 5 : c[0][0] != -12345.0 ? 6 : 0);
}

// When the system gives no storage for its panels, not even the smallest
// ones, the product fails and leaves c and the control as they were: the
// plain loop is left to do the work.
TEST_P(MatrixProduct, FailsWithoutWorkingStorage)
{
    const real_matrix a = make_matrix(144, 256, [] { return 1.0; });
    const real_matrix b = make_matrix(256, 4096, [] { return 1.0; });
    real_matrix c = product_matrix(144, 4096);
#ifdef UNDER_QEMU
    GTEST_SKIP() << "qemu ignores the address-space limit that an emulated process sets";
#endif
    EXPECT_EXIT(multiply_without_storage(GetParam(), a, b, c, 144, 256, 4096),
                testing::ExitedWithCode(0), "");
}
#endif

INSTANTIATE_TEST_SUITE_P(, MatrixProduct, testing::ValuesIn(product_kernels),
                         [](const auto& info) { return std::string(info.param.name); });

// The program's product takes the widest kernel that the processor runs.
TEST(MatrixProductKernel, TheWidestSupportedKernelIsChosen)
{
    // The table is ordered widest first, and its last kernel runs everywhere.
    for (std::size_t i = 1; i < product_kernels.size(); ++i)
        EXPECT_GT(product_kernels[i - 1].columns, product_kernels[i].columns);
    EXPECT_TRUE(product_kernels.back().supported());
    const product_kernel* widest = nullptr;
    for (const product_kernel& kernel : product_kernels)
        if (widest == nullptr && kernel.supported()) widest = &kernel;
    EXPECT_EQ(&widest_product_kernel(), widest);
    RecordProperty("widest_kernel", widest_product_kernel().name);
}

} // namespace
