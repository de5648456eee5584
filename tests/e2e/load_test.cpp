// The programs under a hard surrounding: input in small pieces, a slow
// reader, storage that runs out at each sizing step, large runs.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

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

#ifndef UNDER_WINE
// Handles left in non-blocking mode: a read before the input has come and a
// write into a full pipe wait until the handle is ready, as blocking ones would.
TEST(NonBlockingHandles, WaitAsBlockingOnesWould)
{
    const std::string matrices = matrices_input(150, 5, 150, 4);
    run_options options;
    options.input = input_kind::chunked_pipe;
    options.output = output_kind::slow_pipe;
    options.non_blocking = true;
    const run_result normal = run_program(ormelin, matrices);
    const run_result non_blocking = run_program(ormelin, matrices, options);
    EXPECT_EQ(non_blocking.output, normal.output);
    EXPECT_EQ(non_blocking.error, "");
    EXPECT_EQ(non_blocking.exit_status, 0);
}
#endif

TEST(ReportOnAFullDevice, KeepsTheExitStatus)
{
    run_options options;
    options.standard_error_to_dev_full = true;
    EXPECT_EQ(run_program(ormelin, "abc\n", options).exit_status, 217);
    EXPECT_EQ(run_program(vestaro, "abc\n", options).exit_status, 106);
    EXPECT_EQ(run_program(vestaro, "-5\n", options).exit_status, 201);
}

#ifndef UNDER_WINE
// Linux signals, limits and files; see tests/wine/ for the Windows build.
// SIGFPE sent by another process while the program waits at its first
// prompt is no floating-point trap: its default action ends the process,
// without a report.
TEST(SignalFromAnotherProcess, FloatingPointSignalHasItsDefaultAction)
{
    for (const std::string& program : {ormelin, vestaro}) {
        run_options options;
        options.input = input_kind::pipe;
        options.at_first_output = [](int process) { kill(process, SIGFPE); };
        const run_result r = run_program(program, "", options);
        EXPECT_EQ(r.signal, SIGFPE) << program;
#ifdef UNDER_QEMU
        // The program writes nothing; qemu, dying of the signal with it, says so.
        EXPECT_EQ(r.error,
                  "qemu: uncaught target signal 8 (Floating point exception) - core dumped\n");
#else
        EXPECT_EQ(r.error, "");
#endif
    }
}

// The installed layout (stripped program, bin/.debug/Ormelin.debug) in a
// folder of its own, whose program file is deleted or replaced by another
// program before it starts (it is run from an open descriptor) or while it
// waits at its first prompt: the report still names the routines, from the
// running image and the debug file beside its former name.
TEST(DeletedOrReplacedProgram, ReportStillNamesTheRoutines)
{
    namespace fs = std::filesystem;
    enum class change { deleted, replaced, deleted_at_first_prompt };
#ifdef UNDER_QEMU
    // qemu opens the program by its path, so it cannot be run from a
    // descriptor, and its /proc/self/exe is that path, which no longer opens
    // once the program is deleted: the reports read it at the first line.
    GTEST_SKIP() << "qemu runs a program by its path and shows it as its /proc/self/exe";
    const change changes[] = {change::deleted_at_first_prompt};
#else
    const change changes[] = {change::deleted, change::replaced, change::deleted_at_first_prompt};
#endif
    for (const change how : changes) {
        char folder_template[] = "/tmp/moved_program_XXXXXX";
        const fs::path folder = mkdtemp(folder_template);
        const fs::path program = folder / "Ormelin";
        fs::create_directory(folder / ".debug");
        fs::copy_file(fs::path(STRIPPED_FOLDER) / "Ormelin", program);
        fs::copy_file(fs::path(STRIPPED_FOLDER) / ".debug/Ormelin.debug",
                      folder / ".debug/Ormelin.debug");
        const int descriptor = open(program.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);

        run_options options;
        if (how == change::deleted) fs::remove(program);
        if (how == change::replaced) {
            fs::copy_file(fs::path(STRIPPED_FOLDER) / "Vestaro", folder / "new");
            fs::rename(folder / "new", program);
        }
        if (how == change::deleted_at_first_prompt) {
            options.input = input_kind::pipe;
            options.at_first_output = [&](int) { fs::remove(program); };
        } else {
            options.program_descriptor = descriptor;
        }
        const run_result r = run_program(program, "abc\n", options);
        EXPECT_EQ(mask_addresses(r.error),
                  exception_report("EInOutError: Invalid input",
                                   {ormelin_at("main", "LIGA = static_cast")}))
            << static_cast<int>(how);
        EXPECT_EQ(r.exit_status, 217);
        close(descriptor);
        fs::remove_all(folder);
    }
}

// Standard error a regular file at its size limit, from the report's first
// line or its second: the report is cut short, the failure's status stays.
TEST(ReportAtTheFileSizeLimit, KeepsTheExitStatus)
{
    struct report_case {
        std::string program;
        long limit;
        std::string kept;
        int exit_status;
    };
    const report_case cases[] = {
        {ormelin, 0, "", 217},
        {ormelin, 55, lines({"An unhandled exception occurred at $ADDRESS:"}), 217},
        {vestaro, 0, "", 106},
        {vestaro, 40, lines({"Runtime error 106 at $ADDRESS"}), 106},
    };
    for (const report_case& c : cases) {
        run_options options;
        options.standard_error_to_file = true;
        options.file_size_limit = c.limit;
        const run_result r = run_program(c.program, "abc\n", options);
        EXPECT_EQ(r.signal, 0) << c.program << " " << c.limit;
        EXPECT_EQ(mask_addresses(r.error), c.kept);
        EXPECT_EQ(r.exit_status, c.exit_status);
    }
}

#endif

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

#ifdef UNDER_QEMU
    GTEST_SKIP() << "qemu itself runs out of memory once the program's rows have used up the "
                    "address space they share";
#endif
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

// Dimensions that no machine holds (80 GB, without an address-space limit):
// 203 when A is sized, before any storage is obtained, so the process stays
// small and is not left to the kernel's out-of-memory killer.
TEST(StorageBeyondTheMachine, Is203WhenSized)
{
    const run_result r = run_program(ormelin, "100000\n100000\n");
    EXPECT_EQ(r.output, "nombre de lignes de A : nombre de colonnes de A : ");
    // The allocator's address, then the returns into SAISIE and main.
    EXPECT_EQ(mask_addresses(r.error),
              exception_report("EOutOfMemory: Out of memory",
                               {plain_line, ormelin_at("SAISIE", "set_length(M, L, C)"),
                                ormelin_at("main", "SAISIE(A, LIGA, COLA)")}));
    EXPECT_EQ(r.exit_status, 217);
    EXPECT_LT(r.peak_resident_kib, 64 * 1024);
}

// Rows without columns cost nothing: the table of 10^8 or 10^9 empty rows is
// zero pages never touched. The run is cut once the first rows are on the
// screen (the next write fails: 101); the peak resident size stays small.
TEST(RowsWithoutColumns, KeepAConstantPeakResidentSize)
{
    run_options cut;
    cut.output_limit = 64 * 1024;
    const std::string row_lines = lines({"Matrice", "Nouvelle Ligne", "Nouvelle Ligne"});
    const run_result r = run_program(ormelin, "100000000\n0\n", cut);
    EXPECT_EQ(r.output.substr(0, 50 + row_lines.size()),
              "nombre de lignes de A : nombre de colonnes de A : " + row_lines);
    EXPECT_EQ(mask_addresses(r.error),
              exception_report(
                  "EInOutError: Disk Full",
                  {ormelin_at("SAISIE", "end_write_line(standard_output);", "\"Nouvelle Ligne\""),
                   ormelin_at("main", "SAISIE(A, LIGA, COLA)")}));
    EXPECT_EQ(r.exit_status, 217);
    EXPECT_LT(r.peak_resident_kib, 64 * 1024);

    // 16 GB of table: the same run, or 203 on a machine that holds less.
    // Under qemu the emulator's own account of the mapped pages grows with
    // them (about 100 MiB for these), beside the program's.
#ifdef UNDER_QEMU
    constexpr long emulator_page_tables_kib = 128 * 1024;
#else
    constexpr long emulator_page_tables_kib = 0;
#endif
    const run_result more = run_program(ormelin, "1000000000\n0\n", cut);
    EXPECT_EQ(more.output.substr(0, 50), "nombre de lignes de A : nombre de colonnes de A : ");
    EXPECT_EQ(more.exit_status, 217);
    EXPECT_LT(more.peak_resident_kib, 64 * 1024 + emulator_page_tables_kib);
}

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
