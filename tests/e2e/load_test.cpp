// The programs under a hard surrounding: input in small pieces, a slow
// reader, storage that runs out at each sizing step, large runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "expected_output.h"
#include "run_program.h"

namespace {

const std::string ormelin = ORMELIN_PATH;
const std::string vestaro = VESTARO_PATH;

// A value in the forms a person types: short decimals, exponents, signs.
std::string typed_real(std::mt19937& random)
{
    char text[64];
    switch (random() % 4) {
    case 0:
        std::snprintf(text, sizeof text, "%d", static_cast<int>(random() % 2001) - 1000);
        break;
    case 1:
        std::snprintf(text, sizeof text, "%.3f", (random() % 200000) / 1000.0 - 100);
        break;
    case 2:
        std::snprintf(text, sizeof text, "%.6e", (random() % 1000000) / 7.0);
        break;
    default:
        std::snprintf(text, sizeof text, "%.17g", (random() % 1000003) / 1000003.0);
        break;
    }
    return text;
}

// Two matrices of the given sizes, lines ending in LF or CR LF, a few blank
// lines and trailing words.
std::string matrices_input(int rows, int inner, int columns, unsigned seed)
{
    std::mt19937 random(seed);
    std::string input;
    auto line = [&](const std::string& text) {
        input += text + (random() % 3 == 0 ? "\r\n" : "\n");
        if (random() % 10 == 0) input += "\n";
    };
    line(std::to_string(rows));
    line(std::to_string(inner));
    for (int i = 0; i < rows * inner; ++i) line(typed_real(random) + (i % 7 == 0 ? " x" : ""));
    line(std::to_string(inner));
    line(std::to_string(columns));
    for (int i = 0; i < inner * columns; ++i) line(typed_real(random));
    return input + "\n";
}

std::string array_input(int size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string input = std::to_string(size) + "\n";
    for (int i = 0; i < size; ++i) input += typed_real(random) + "\n";
    return input + "\n";
}

TEST(InputInPieces, GivesTheSameRunAsAFile)
{
    const std::string matrices = matrices_input(13, 17, 11, 1);
    const std::string array = array_input(300, 2);
    run_options chunked;
    chunked.input = input_kind::chunked_pipe;
    for (const auto& [program, input] : {std::pair{ormelin, matrices}, std::pair{vestaro, array}}) {
        const run_result from_file = run_program(program, input);
        const run_result in_pieces = run_program(program, input, chunked);
        EXPECT_EQ(from_file.exit_status, 0);
        EXPECT_EQ(in_pieces.output, from_file.output);
        EXPECT_EQ(in_pieces.exit_status, from_file.exit_status);
    }
}

TEST(SlowReader, GetsEveryByte)
{
    // Well over a pipe's 64 KiB, so that the program waits for the reader.
    const std::string input = matrices_input(150, 5, 150, 3);
    run_options slow;
    slow.output = output_kind::slow_pipe;
    const run_result normal = run_program(ormelin, input);
    const run_result slowly = run_program(ormelin, input, slow);
    EXPECT_EQ(slowly.output, normal.output);
    EXPECT_EQ(slowly.exit_status, 0);
}

TEST(ReportOnAFullDevice, KeepsTheExitStatus)
{
    run_options options;
    options.standard_error_to_dev_full = true;
    EXPECT_EQ(run_program(ormelin, "abc\n", options).exit_status, 217);
    EXPECT_EQ(run_program(vestaro, "abc\n", options).exit_status, 106);
    EXPECT_EQ(run_program(vestaro, "-5\n", options).exit_status, 201);
}

// wine cannot start under an address-space limit this low (see tests/wine/).
#if !defined(UNDER_SANITIZERS) && !defined(UNDER_WINE)
// 203 at each sizing step, with everything written before it kept.
TEST(ExhaustedStorage, AtEachSizingStep)
{
    run_options limited;
    limited.address_space_limit = 512L << 20;
    const std::string out_of_memory = "EOutOfMemory: Out of memory";

    // B's rows: the allocator's address, set_length of the matrix's return
    // into SAISIE, SAISIE's into main.
    const run_result b = run_program(ormelin, "1\n1\n1\n100000000\n1\n", limited);
    EXPECT_EQ(b.output.substr(b.output.size() - 26), "nombre de colonnes de B : ");
    EXPECT_EQ(
        mask_addresses(b.error),
        exception_report(out_of_memory, {plain_line, ormelin_at("SAISIE", "set_length(M, L, C)"),
                                         ormelin_at("main", "SAISIE(B, LIGB, COLB)")}));
    EXPECT_EQ(b.exit_status, 217);

    // The product: 20000 rows of no columns times no rows: C is 20000 by 20000.
    const run_result product = run_program(ormelin, "20000\n0\n0\n20000\n", limited);
    const std::string before = "nombre de colonnes de B : " + lines({"Matrice"});
    EXPECT_EQ(product.output.substr(product.output.size() - before.size()), before);
    // A row of C: set_length of the row returns into set_length of the
    // matrix (both plain), which returns into PRODUIT, which returns into main.
    EXPECT_EQ(mask_addresses(product.error),
              exception_report(out_of_memory, {plain_line, plain_line,
                                               ormelin_at("PRODUIT", "set_length(C, LIGA, COLB)"),
                                               ormelin_at("main", "C = PRODUIT(")}));
    EXPECT_EQ(product.exit_status, 217);
}
#endif

// Large runs from a pipe give what the same runs give from a file: two
// 1000 by 1000 matrices, and 10^6 elements. (Their time and peak memory are
// measured by bench_end_to_end.)
TEST(LargeRuns, FromAPipeAsFromAFile)
{
    run_options pipe;
    pipe.input = input_kind::pipe;
    const std::string matrices = matrices_input(1000, 1000, 1000, 4);
    const run_result matrices_file = run_program(ormelin, matrices);
    const run_result matrices_pipe = run_program(ormelin, matrices, pipe);
    EXPECT_EQ(matrices_file.exit_status, 0);
    EXPECT_EQ(matrices_pipe.output, matrices_file.output);

    const std::string array = array_input(1000000, 5);
    const run_result array_file = run_program(vestaro, array);
    const run_result array_pipe = run_program(vestaro, array, pipe);
    EXPECT_EQ(array_file.exit_status, 0);
    EXPECT_EQ(array_pipe.output, array_file.output);
}

} // namespace
