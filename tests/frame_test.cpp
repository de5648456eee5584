// The frame's pieces that run inside the process: trap codes, the caller
// walk and its limits, the translation tables, the exception objects and the
// storage of sequences and matrices.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <unistd.h>

#include "core/frame_state.h"
#include "exceptions/exception_classes.h"
#include "frame/caller_walk.h"
#include "frame/dynamic_array.h"
#include "frame/fault.h"
#include "frame/fp_control.h"
#include "platform/platform.h"

namespace {

TEST(FaultCodes, FirstConditionInTheFixedOrderDecides)
{
    struct code_case {
        std::uint32_t conditions;
        std::uint16_t code;
    };
    const code_case cases[] = {
        {fp_flag_invalid, 207},
        {fp_flag_zero_divide, 208},
        {fp_flag_overflow, 205},
        {fp_flag_denormal, 206},
        {fp_flag_underflow, 206},
        {fp_flag_precision, 207},
        {fp_flag_overflow | fp_flag_precision, 205},
        {fp_flag_zero_divide | fp_flag_overflow, 208},
        {fp_flag_denormal | fp_flag_zero_divide, 206},
        {fp_flag_invalid | fp_flag_denormal | fp_flag_overflow, 207},
        {fp_flag_underflow | fp_flag_precision, 206},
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
__attribute__((noinline)) void multiply(double a, double b)
{
    sink = a * b;
}
__attribute__((noinline)) void divide(double a, double b)
{
    sink = a / b;
}

// Runs `operation` under the programs' floating-point control and returns
// the code of the trap it raised (0 for none).
template <class Operation> std::uint16_t trap_code(Operation operation)
{
    install_fault_handler();
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    std::uint16_t code = 0;
    std::uint32_t control_after = 0;
    set_fp_control(default_fp_control, default_x87_control);
    try {
        operation();
    } catch (const failure_propagation&) {
        code = pending_exception.fault_code;
        control_after = get_mxcsr();
        EXPECT_EQ(control_after, default_fp_control);
    }
    set_fp_control(0x1F80, 0x037F); // the masked defaults for the rest of the tests
    return code;
}

TEST(FloatingPointTraps, TrappedConditionsGiveTheirCodes)
{
    EXPECT_EQ(trap_code([] { multiply(huge_value, huge_value); }), 205);
    EXPECT_EQ(trap_code([] { multiply(infinite_value, zero_value); }), 207);
    EXPECT_EQ(trap_code([] { divide(one_value, zero_value); }), 208);
    EXPECT_EQ(trap_code([] { divide(zero_value, zero_value); }), 207);
}

TEST(FloatingPointTraps, MaskedConditionsDoNotTrapNorChangeTheCode)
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

TEST(FloatingPointTraps, ReportAddressIsTheFaultingInstructionInItsRoutine)
{
    trap_code([] { multiply(huge_value, huge_value); });
    const auto start = reinterpret_cast<std::uintptr_t>(&multiply);
    EXPECT_GE(pending_exception.address, start);
    EXPECT_LT(pending_exception.address, start + 64);
    EXPECT_GE(pending_exception.caller_count, 1);
}

// A chain of `depth` frames, then `at_bottom` with the innermost frame.
template <class Bottom> __attribute__((noinline)) void nest(int depth, Bottom& at_bottom)
{
    if (depth == 0)
        at_bottom(static_cast<const stack_frame*>(__builtin_frame_address(0)));
    else
        nest(depth - 1, at_bottom);
    asm volatile("" ::: "memory"); // keeps the recursion from becoming a loop
}

// Three distinct routines, the innermost capturing the callers of its own frame.
std::uintptr_t chain_callers[capture_limit];
int chain_count = 0;
std::uintptr_t chain_returns[3]; // the frame chain's, read while the frames live

__attribute__((noinline)) void innermost()
{
    const auto* frame = static_cast<const stack_frame*>(__builtin_frame_address(0));
    chain_count = capture_callers(frame, chain_callers);
    for (std::uintptr_t& address : chain_returns) {
        address = frame->return_address;
        frame = frame->link;
    }
}
__attribute__((noinline)) void middle()
{
    innermost();
    asm volatile("" ::: "memory");
}
__attribute__((noinline)) void outer()
{
    middle();
    asm volatile("" ::: "memory");
}

TEST(CallerWalk, CaptureStartsWithTheFramesOwnReturnAddress)
{
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    outer();
    ASSERT_GE(chain_count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(chain_callers[i], chain_returns[i]) << i;
}

TEST(CallerWalk, CaptureStopsAt16Addresses)
{
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    std::uintptr_t callers[capture_limit] = {};
    int count = 0;
    auto capture = [&](const stack_frame* frame) { count = capture_callers(frame, callers); };
    nest(30, capture);
    EXPECT_EQ(count, 16);
}

TEST(CallerWalk, DumpOnAStandardStreamWritesAtMostNineLines)
{
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const int saved_error = dup(2);
    dup2(pipe_ends[1], 2);
    TextChannel stream;
    open_channel(stream, 2, channel_mode::output);
    auto dump = [&](const stack_frame* frame) { dump_callers(stream, frame); };
    nest(30, dump);
    dup2(saved_error, 2);
    close(saved_error);
    close(pipe_ends[1]);
    std::string written;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        written.append(buffer, static_cast<std::size_t>(n));
    close(pipe_ends[0]);
    std::size_t line_count = 0;
    for (std::size_t at = 0; (at = written.find("\r\n", at)) != std::string::npos; at += 2)
        ++line_count;
    EXPECT_EQ(line_count, 9u);
    EXPECT_EQ(written.substr(0, 3), "  $");
    EXPECT_EQ(written.find("\r\n"), 19u);
}

TEST(CallerWalk, FramesOutsideTheStackAreNotRead)
{
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    std::uintptr_t callers[capture_limit];
    EXPECT_EQ(capture_callers(nullptr, callers), 0);
    TextChannel stream;
    open_channel(stream, 987, channel_mode::output); // never written: nothing to dump
    dump_callers(stream, reinterpret_cast<const stack_frame*>(stack_top + 64));
    dump_callers(stream, nullptr);
    EXPECT_EQ(stream.pos, 0u);
    EXPECT_EQ(io_result, 0);
}

TEST(SystemErrors, TranslateToIoResults)
{
    EXPECT_EQ(translate_system_error(EBADF), 6);
    EXPECT_EQ(translate_system_error(EACCES), 5);
    EXPECT_EQ(translate_system_error(EPERM), 5);
    EXPECT_EQ(translate_system_error(EISDIR), 5);
    EXPECT_EQ(translate_system_error(ENOSPC), 101);
    EXPECT_EQ(translate_system_error(ENOENT), 2);
    EXPECT_EQ(translate_system_error(EIO), 162);
    EXPECT_EQ(translate_system_error(EINVAL), EINVAL);
}

TEST(ExceptionObjects, ClassAndMessageForEachCode)
{
    struct object_case {
        std::uint16_t code;
        const char* class_name;
        const char* message;
    };
    const object_case cases[] = {
        {201, "ERangeError", "Range check error"},
        {205, "EOverflow", "Floating point overflow"},
        {207, "EInvalidOp", "Invalid floating point operation"},
        {208, "EZeroDivide", "Floating point division by zero"},
        {106, "EInOutError", "Invalid input"},
        {101, "EInOutError", "Disk Full"},
        {6, "EInOutError", "Invalid file handle"},
        {7, "EInOutError", "Unknown Run-Time error : 007"},
        {162, "EInOutError", "Unknown Run-Time error : 162"},
        {1234, "EInOutError", "Unknown Run-Time error : 1234"},
    };
    for (const object_case& c : cases) {
        Exception* object = make_exception(c.code, fault_record{});
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->class_name(), c.class_name) << c.code;
        EXPECT_EQ(object->message(), c.message) << c.code;
        if (auto* io = dynamic_cast<EInOutError*>(object)) {
            EXPECT_EQ(io->error_code, c.code);
        }
        delete object;
    }
}

// The whole-size rule against a stated machine size: 8 bytes per real, and
// for a matrix its table of rows besides, in 64-bit arithmetic that cannot
// overflow.
TEST(StorageCapacity, WholeSequenceOrMatrixAgainstTheMachine)
{
    constexpr std::uint64_t gib = std::uint64_t{1} << 30;
    constexpr std::uint64_t row = sizeof(real_sequence);
    struct sequence_case {
        std::int32_t length;
        std::uint64_t capacity;
        bool fits;
    };
    const sequence_case sequences[] = {
        {100, 800, true},
        {101, 800, false},
        {INT32_MAX, 16 * gib, true},
        {INT32_MAX, 16 * gib - 16, false},
        {0, 0, true},
        {-5, 0, true},
    };
    for (const sequence_case& c : sequences)
        EXPECT_EQ(storage_fits(c.length, c.capacity), c.fits) << c.length << " in " << c.capacity;

    struct matrix_case {
        std::int32_t rows, columns;
        std::uint64_t capacity;
        bool fits;
    };
    const matrix_case matrices[] = {
        {100, 10, 100 * (row + 80), true},
        {100, 10, 100 * (row + 80) - 1, false},
        {100000, 100000, 64 * gib, false}, // 80 GB
        {100000, 10000, 64 * gib, true},
        {1000000000, 0, 16 * gib, true}, // the table of rows alone
        {1000000000, 0, 8 * gib, false},
        {100, -1, 100 * row, true}, // negative columns: the table only
        {INT32_MAX, INT32_MAX, UINT64_MAX, false},
        {0, INT32_MAX, 0, true},
        {-1, 5, 0, true},
    };
    for (const matrix_case& c : matrices)
        EXPECT_EQ(storage_fits(c.rows, c.columns, c.capacity), c.fits)
            << c.rows << " x " << c.columns << " in " << c.capacity;
}

// Sizing takes fresh zero pages and touches none of them: neither the
// elements nor the table of rows of a matrix whose rows stay empty; the
// storage of a small row comes from the heap, not a page of its own.
TEST(Sizing, TouchesNoStorageOfAPageOrMore)
{
    real_matrix matrix;
    set_length(matrix, 1000, 1000);
    EXPECT_TRUE(pages_never_touched(matrix[0].data(), 1000 * sizeof(double)));
    EXPECT_TRUE(pages_never_touched(matrix[999].data(), 1000 * sizeof(double)));
    EXPECT_EQ(matrix[999][999], 0.0);
    matrix[0][0] = 1;
    EXPECT_FALSE(pages_never_touched(matrix[0].data(), 1000 * sizeof(double)));

    set_length(matrix, 1000000, 0);
    EXPECT_TRUE(pages_never_touched(matrix.data(), 1000000 * sizeof(real_sequence)));
    EXPECT_EQ(matrix[999999].length(), 0);

    real_sequence sequence;
    set_length(sequence, 100000);
    EXPECT_TRUE(pages_never_touched(sequence.data(), 100000 * sizeof(double)));

    // Small rows: a megabyte of them, not a million pages.
    set_length(matrix, 1000000, 1);
    EXPECT_FALSE(pages_never_touched(matrix[0].data(), sizeof(double)));
    EXPECT_EQ(matrix[999999][0], 0.0);
    matrix.release();
    sequence.release();
    EXPECT_EQ(matrix.length(), 0);
}

} // namespace
