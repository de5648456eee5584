// Vestaro run as a process: the dialogue, the averages, its failures and its
// traps, compared byte for byte (addresses masked). The faults of its
// surroundings are in fault_test.cpp.
#include <gtest/gtest.h>

#include "expected_output.h"
#include "run_program.h"

namespace {

const std::string vestaro = VESTARO_PATH;
const std::string size_prompt = "Taille du tableau = ";
const std::string average_prompt = "Moyenne = ";

std::string prompts(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += "valeur numero " + std::to_string(i) + " = ";
    return text;
}

std::string element_line(int index, const std::string& text)
{
    return lines({"valeur numero " + std::to_string(index) + " = " + text});
}

// Where the reports point: the statements of Vestaro's routines.
const std::string in_main_reading_size = vestaro_at("main", "N = static_cast");
const std::string in_main_sizing = vestaro_at("main", "set_length(T, N)");
const std::string in_saisie_reading = vestaro_at("SAISIE", "T[I] = read_real");
const std::string main_calling_saisie = vestaro_at("main", "SAISIE(T);");
const std::string in_moyenne_summing = vestaro_at("MOYENNE", "SOMME = SOMME + T[I]");
const std::string in_moyenne_dividing = vestaro_at("MOYENNE", "= SOMME / L;");
const std::string main_calling_moyenne = vestaro_at("main", "MOYENNE(T)");

// The report of a floating-point trap in MOYENNE, on standard output.
std::string average_fault(int code, const std::string& in_moyenne)
{
    return lines({"Runtime error " + std::to_string(code) + " at $ADDRESS", in_moyenne,
                  main_calling_moyenne}) +
           plain_lines(start_up_and_platform_callers) + lines({""});
}

const std::string infinity_text = std::string(20, ' ') + "+Inf";
const std::string nan_text = std::string(21, ' ') + "Nan";

struct dialogue_case {
    const char* name;
    std::string input;
    std::string output;
    std::string error;
    int exit_status;
};

void PrintTo(const dialogue_case& c, std::ostream* os)
{
    *os << c.name;
}

// A run of one or more elements that ends normally.
dialogue_case averaged(const char* name, std::string elements,
                       std::initializer_list<std::string> texts, std::string average)
{
    const int count = static_cast<int>(texts.size());
    std::string output = size_prompt + prompts(count);
    int i = 0;
    for (const std::string& text : texts) output += element_line(i++, text);
    return {name, std::to_string(count) + "\n" + elements + "\n",
            output + average_prompt + lines({average}), "", 0};
}

const dialogue_case dialogue_cases[] = {
    averaged("typical_run", "2.5\n0.1\n-7.25\n",
             {" 2.5000000000000000E+000", " 1.0000000000000001E-001", "-7.2500000000000000E+000"},
             "-1.5500000000000000E+000"),
    averaged("one_third", "0.3333333333333333", {" 3.3333333333333331E-001"},
             " 3.3333333333333331E-001"),
    averaged("twelve", "12", {" 1.2000000000000000E+001"}, " 1.2000000000000000E+001"),
    averaged("negative", "-3.75", {"-3.7500000000000000E+000"}, "-3.7500000000000000E+000"),
    averaged("two_tenths", "0.1\n0.2", {" 1.0000000000000001E-001", " 2.0000000000000001E-001"},
             " 1.5000000000000002E-001"),
    averaged("sum_in_index_order", "1e16\n1\n-1e16",
             {" 1.0000000000000000E+016", " 1.0000000000000000E+000", "-1.0000000000000000E+016"},
             " 0.0000000000000000E+000"),
    // In the reverse order the sum would be 1, and the average 1/3.
    averaged("sum_in_index_order_small_first", "1\n1e16\n-1e16",
             {" 1.0000000000000000E+000", " 1.0000000000000000E+016", "-1.0000000000000000E+016"},
             " 0.0000000000000000E+000"),
    averaged("last_digit_of_the_scaled_form", "0.053", {" 5.2999999999999998E-002"},
             " 5.2999999999999998E-002"),
    averaged("infinity", "inf", {infinity_text}, infinity_text),
    averaged("nan", "nan", {nan_text}, nan_text),
    averaged("subnormals_stay", "1e-320\n0",
             {" 9.9998886718268301E-321", " 0.0000000000000000E+000"}, " 4.9999443359134150E-321"),
    {"eleventh_element", "11\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n",
     size_prompt + prompts(11) +
         [] {
             std::string text;
             for (int i = 0; i < 11; ++i) text += element_line(i, " 1.0000000000000000E+000");
             return text;
         }() +
         average_prompt + lines({" 1.0000000000000000E+000"}),
     "", 0},
    {"size_keeps_low_32_bits", "4294967298\n1\n2\n",
     size_prompt + prompts(2) + element_line(0, " 1.0000000000000000E+000") +
         element_line(1, " 2.0000000000000000E+000") + average_prompt +
         lines({" 1.5000000000000000E+000"}),
     "", 0},
    {"rest_of_size_line_discarded", "3 4\n1\n2\n3\n",
     size_prompt + prompts(3) + element_line(0, " 1.0000000000000000E+000") +
         element_line(1, " 2.0000000000000000E+000") + element_line(2, " 3.0000000000000000E+000") +
         average_prompt + lines({" 2.0000000000000000E+000"}),
     "", 0},
    {"empty_array", "0\n", size_prompt + average_prompt + average_fault(207, in_moyenne_dividing),
     "", 207},
    {"end_of_input_at_the_size", "",
     size_prompt + average_prompt + average_fault(207, in_moyenne_dividing), "", 207},
    {"only_blank_lines_at_the_size", " \t\r\n\n",
     size_prompt + average_prompt + average_fault(207, in_moyenne_dividing), "", 207},
    {"negative_size", "-1\n", size_prompt, run_time_error_report(201, {in_main_sizing}), 201},
    {"size_wrapping_to_negative", "2147483648\n", size_prompt,
     run_time_error_report(201, {in_main_sizing}), 201},
    {"size_of_all_ones", "4294967295\n", size_prompt, run_time_error_report(201, {in_main_sizing}),
     201},
    {"invalid_size", "abc\n", size_prompt, run_time_error_report(106, {in_main_reading_size}), 106},
    {"real_as_size", "3.0\n", size_prompt, run_time_error_report(106, {in_main_reading_size}), 106},
    {"decimal_comma_element", "2\n1\n2,5\n", size_prompt + prompts(2),
     run_time_error_report(106, {in_saisie_reading, main_calling_saisie}), 106},
    {"invalid_element", "1\n1e\n", size_prompt + prompts(1),
     run_time_error_report(106, {in_saisie_reading, main_calling_saisie}), 106},
    {"element_at_end_of_input", "2\n1\n", size_prompt + prompts(2),
     run_time_error_report(106, {in_saisie_reading, main_calling_saisie}), 106},
    // The discard of the size line's rest stops at the end-of-input mark,
    // which the element's read then meets: the line after it is never read.
    {"mark_in_the_rest_of_the_size_line", "1 \x1a\n5\n\n", size_prompt + prompts(1),
     run_time_error_report(106, {in_saisie_reading, main_calling_saisie}), 106},
    // CR LF ends the size line at the end of input: the element's read finds
    // nothing left (had the LF stayed, it would be a line end before the end:
    // zero, no error).
    {"cr_lf_after_the_size_at_the_end_of_input", "1\r\n", size_prompt + prompts(1),
     run_time_error_report(106, {in_saisie_reading, main_calling_saisie}), 106},
};

class VestaroDialogue : public testing::TestWithParam<std::tuple<dialogue_case, input_kind>> {};

TEST_P(VestaroDialogue, WritesExactlyTheDialogue)
{
    const auto& [c, kind] = GetParam();
    run_options options;
    options.input = kind;
    const run_result r = run_program(vestaro, c.input, options);
    EXPECT_EQ(mask_addresses(r.output), c.output);
    EXPECT_EQ(mask_addresses(r.error), c.error);
    EXPECT_EQ(r.exit_status, c.exit_status);
}

INSTANTIATE_TEST_SUITE_P(, VestaroDialogue,
                         testing::Combine(testing::ValuesIn(dialogue_cases),
                                          testing::Values(input_kind::file, input_kind::pipe)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == input_kind::file ? "_file"
                                                                                 : "_pipe");
                         });

// A trap in MOYENNE's sum, reported after "Moyenne = " on standard output,
// on the line of the sum. The faulting addition may be the first instruction
// of that line's row (as GCC builds it): the row of a fault's address is the
// one that starts at or below it, never the row before.
TEST(VestaroFaults, TrapInTheSumNamesMoyenne)
{
    struct sum_case {
        const char* input;
        std::string elements;
        int code;
    };
    const sum_case cases[] = {
        {"2\ninf\n-inf\n",
         element_line(0, infinity_text) + element_line(1, std::string(20, ' ') + "-Inf"), 207},
        {"2\n1e308\n1e308\n",
         element_line(0, " 1.0000000000000000E+308") + element_line(1, " 1.0000000000000000E+308"),
         205},
    };
    for (const sum_case& c : cases) {
        for (input_kind kind : {input_kind::file, input_kind::pipe}) {
            run_options options;
            options.input = kind;
            const run_result r = run_program(vestaro, c.input, options);
            const std::string shown = mask_addresses(r.output);
            const std::string before = size_prompt + prompts(2) + c.elements + average_prompt;
            EXPECT_EQ(shown, before + average_fault(c.code, in_moyenne_summing));
            EXPECT_EQ(r.error, "");
            EXPECT_EQ(r.exit_status, c.code);
        }
    }
}

} // namespace
