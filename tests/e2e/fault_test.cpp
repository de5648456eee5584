// Both programs under faults of their surroundings: a full or closed output, a
// file-size limit, a closed or unreadable input, a closed standard error, an
// address-space limit. One table: the program, its input and surroundings, and
// the exact bytes and status it ends with (addresses masked).
#include <gtest/gtest.h>

#include <optional>

#include "expected_output.h"
#include "run_program.h"

namespace {

const std::string ormelin = ORMELIN_PATH;
const std::string vestaro = VESTARO_PATH;

const std::string prompt_rows_a = "nombre de lignes de A : ";
const std::string prompts_a = prompt_rows_a + "nombre de colonnes de A : ";
const std::string prompts_b = "nombre de lignes de B : nombre de colonnes de B : ";
const std::string size_prompt = "Taille du tableau = ";

// Where the reports point: the statements of Ormelin's routines...
const std::string ormelin_ending_first_prompt =
    ormelin_at("main", "end_write(standard_output); check_io_result();", "nombre de lignes de A");
const std::string ormelin_ending_second_prompt =
    ormelin_at("main", "end_write(standard_output); check_io_result();", "nombre de colonnes de A");
const std::string ormelin_reading_rows = ormelin_at("main", "LIGA = static_cast");
const std::string ormelin_sizing = ormelin_at("SAISIE", "set_length(M, L, C)");
const std::string ormelin_calling_saisie_a = ormelin_at("main", "SAISIE(A, LIGA, COLA)");
// ... and of Vestaro's.
const std::string vestaro_ending_size_prompt =
    vestaro_at("main", "end_write(standard_output); check_io_result();", "Taille du tableau");
const std::string vestaro_ending_element_prompt =
    vestaro_at("SAISIE", "end_write(standard_output); check_io_result();");
const std::string vestaro_calling_saisie = vestaro_at("main", "SAISIE(T);");
const std::string vestaro_reading_size = vestaro_at("main", "N = static_cast");
const std::string vestaro_sizing = vestaro_at("main", "set_length(T, N)");

const std::string vestaro_ending_average_line =
    vestaro_at("main", "end_write_line(standard_output); check_io_result();", "MOYENNE(T)");
// Vestaro's whole dialogue for one element, 5: its last line is the average's.
const std::string vestaro_dialogue_of_five =
    size_prompt + "valeur numero 0 = " + lines({"valeur numero 0 =  5.0000000000000000E+000"}) +
    "Moyenne = " + lines({" 5.0000000000000000E+000"});

const std::string disk_full = "EInOutError: Disk Full";
const std::string out_of_memory = "EOutOfMemory: Out of memory";

// The system's errors for reads of a closed standard input and of a folder,
// translated: on Linux EBADF (Vestaro's code 6) and EISDIR; wine reports both
// as ERROR_INVALID_FUNCTION (1), which is the code of "Out of memory".
#ifdef UNDER_WINE
const std::string ormelin_closed_input = out_of_memory;
const std::string ormelin_folder_input = out_of_memory;
constexpr int vestaro_closed_input = 1;
#else
const std::string ormelin_closed_input = "EInOutError: Invalid file handle";
const std::string ormelin_folder_input = "EInOutError: Access denied";
constexpr int vestaro_closed_input = 6;
#endif

// The surroundings of a case: standard output, standard input, standard
// error, or the address space changed, everything else as by default.
run_options output_to(output_kind kind, long file_size_limit = -1)
{
    run_options options;
    options.output = kind;
    options.file_size_limit = file_size_limit;
    return options;
}

run_options input_from(input_kind kind)
{
    run_options options;
    options.input = kind;
    return options;
}

run_options closed_standard_error()
{
    run_options options;
    options.close_standard_error = true;
    return options;
}

// Used only where the address-space cases run (not under the sanitizers or wine).
[[maybe_unused]] run_options address_space_of(long bytes)
{
    run_options options;
    options.address_space_limit = bytes;
    return options;
}

struct fault_case {
    const char* name;
    const std::string& program;
    std::string input;
    run_options options;
    std::optional<std::string> output; // compared when given
    std::optional<std::string> error;  // compared, addresses masked, when given
    int exit_status;
};

void PrintTo(const fault_case& c, std::ostream* os)
{
    *os << c.name;
}

const fault_case fault_cases[] = {
    // A full output device: the first prompt's write fails.
    {"ormelin_full_output_device_is_disk_full", ormelin, "1\n", output_to(output_kind::dev_full),
     std::nullopt, exception_report(disk_full, {ormelin_ending_first_prompt}), 217},
    {"vestaro_full_output_device_is_disk_full", vestaro, "1\n", output_to(output_kind::dev_full),
     std::nullopt, run_time_error_report(101, {vestaro_ending_size_prompt}), 101},
    // The reader of standard output gone: the write fails, no SIGPIPE.
    {"ormelin_closed_output_pipe_is_disk_full", ormelin, "1\n", output_to(output_kind::closed_pipe),
     std::nullopt, exception_report(disk_full, {ormelin_ending_first_prompt}), 217},
#ifndef UNDER_WINE
    // A file-size limit is the Linux host's: under wine it ends wine itself.
    // Standard output a regular file at its size limit, from the first write
    // or from a later prompt: the write fails (EFBIG), not a signal.
    {"ormelin_output_at_the_file_size_limit_from_the_start", ormelin, "2\n0\n",
     output_to(output_kind::regular_file, 0), "",
     exception_report(disk_full, {ormelin_ending_first_prompt}), 217},
    {"ormelin_output_at_the_file_size_limit_after_a_prompt", ormelin, "2\n0\n",
     output_to(output_kind::regular_file, 24), prompt_rows_a,
     exception_report(disk_full, {ormelin_ending_second_prompt}), 217},
    {"vestaro_output_at_the_file_size_limit_from_the_start", vestaro, "1\n5\n",
     output_to(output_kind::regular_file, 0), "",
     run_time_error_report(101, {vestaro_ending_size_prompt}), 101},
    {"vestaro_output_at_the_file_size_limit_after_a_prompt", vestaro, "1\n5\n",
     output_to(output_kind::regular_file, 20), size_prompt,
     run_time_error_report(101, {vestaro_ending_element_prompt, vestaro_calling_saisie}), 101},
    // The limit inside the last line written: its write is taken in part and
    // no later write fails; the short write itself is 101.
    {"vestaro_last_line_written_in_part_is_disk_full", vestaro, "1\n5\n",
     output_to(output_kind::regular_file, static_cast<long>(vestaro_dialogue_of_five.size()) - 3),
     vestaro_dialogue_of_five.substr(0, vestaro_dialogue_of_five.size() - 3),
     run_time_error_report(101, {vestaro_ending_average_line}), 101},
#endif
    {"ormelin_closed_input_is_an_invalid_handle", ormelin, "", input_from(input_kind::closed),
     prompt_rows_a, exception_report(ormelin_closed_input, {ormelin_reading_rows}), 217},
    {"vestaro_closed_input_is_an_invalid_handle", vestaro, "", input_from(input_kind::closed),
     size_prompt, run_time_error_report(vestaro_closed_input, {vestaro_reading_size}),
     vestaro_closed_input},
    {"ormelin_directory_as_input_is_access_denied", ormelin, "", input_from(input_kind::directory),
     prompt_rows_a, exception_report(ormelin_folder_input, {ormelin_reading_rows}), 217},
    // The report cannot be written: the status stays that of the error.
    {"ormelin_report_that_cannot_be_written_keeps_the_exit_status", ormelin, "abc\n",
     closed_standard_error(), prompt_rows_a, std::nullopt, 217},
    {"vestaro_report_that_cannot_be_written_keeps_the_exit_status", vestaro, "-1\n",
     closed_standard_error(), size_prompt, std::nullopt, 201},
#if !defined(UNDER_SANITIZERS) && !defined(UNDER_WINE)
    // Storage beyond an address-space limit (wine cannot start under one this
    // low; see tests/wine/): out of memory when A's rows, a row of A, or B are
    // sized, or Vestaro's array, with everything written before it kept.
    {"ormelin_exhausted_storage_for_the_rows", ormelin, "100000000\n1\n",
     address_space_of(512L << 20), prompts_a,
     exception_report(out_of_memory, {plain_line, ormelin_sizing, ormelin_calling_saisie_a}), 217},
    {"ormelin_exhausted_storage_for_a_row", ormelin, "1\n100000000\n", address_space_of(512L << 20),
     prompts_a,
     exception_report(out_of_memory,
                      {plain_line, plain_line, ormelin_sizing, ormelin_calling_saisie_a}),
     217},
    {"ormelin_exhausted_storage_for_the_second_matrix", ormelin, "1\n1\n1\n1\n100000000\n",
     address_space_of(512L << 20), prompts_a + lines({"Matrice", "Nouvelle Ligne"}) + prompts_b,
     std::nullopt, 217},
#ifndef UNDER_QEMU
    // Ten million rows of one element use up a 200 MiB address space row by
    // row: the report, which can then map nothing, still names the routines
    // (after the allocator and the row's sizing, both plain). Not under
    // qemu, which shares the address space and itself runs out of memory.
    {"ormelin_report_after_the_address_space_is_used_up_names_the_routines", ormelin,
     "10000000\n1\n", address_space_of(200L << 20), prompts_a,
     exception_report(out_of_memory,
                      {plain_line, plain_line, ormelin_sizing, ormelin_calling_saisie_a}),
     217},
#endif
    // The allocator's address, then main's call of the size-setting routine.
    {"vestaro_exhausted_storage_is_203", vestaro, "2147483647\n", address_space_of(512L << 20),
     size_prompt, run_time_error_report(203, {plain_line, vestaro_sizing}), 203},
#endif
};

class ProgramFaults : public testing::TestWithParam<fault_case> {};

TEST_P(ProgramFaults, EndsWithTheReportAndStatus)
{
    const fault_case& c = GetParam();
    const run_result r = run_program(c.program, c.input, c.options);
    EXPECT_EQ(r.signal, 0);
    if (c.output) {
        EXPECT_EQ(r.output, *c.output);
    }
    if (c.error) {
        EXPECT_EQ(mask_addresses(r.error), *c.error);
    }
    EXPECT_EQ(r.exit_status, c.exit_status);
}

INSTANTIATE_TEST_SUITE_P(, ProgramFaults, testing::ValuesIn(fault_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
