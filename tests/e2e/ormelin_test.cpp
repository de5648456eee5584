// Ormelin run as a process: the dialogue, its failures and the locale,
// compared byte for byte (addresses masked). The faults of its surroundings
// are in fault_test.cpp.
#include <gtest/gtest.h>

#include "expected_output.h"
#include "run_program.h"

namespace {

// Runs Ormelin on tables of typed input and compares its output, error text and exit status with
// expected values assembled from the constants below. One parameterized test serves both tables,
// taking each case once with input from a file and once from a pipe. The locale tests stand apart
// because they change the environment, not the dialogue; they reuse the 1 by 1 input and its
// expected text.
const std::string ormelin = ORMELIN_PATH;

// The prompts carry no line end. Typed input is not echoed into the output, so consecutive prompts
// run together on one line, and the trailing space of each is part of the compared bytes.
const std::string prompt_rows_a = "nombre de lignes de A : ";
const std::string prompt_columns_a = "nombre de colonnes de A : ";
const std::string prompt_rows_b = "nombre de lignes de B : ";
const std::string prompt_columns_b = "nombre de colonnes de B : ";
// Both counts of a matrix are asked for before it is sized, so a refused size leaves exactly this
// text. Constants at this scope are initialized in the order they are defined, so the pieces must
// stay above their sums, and both above the tables.
const std::string prompts_a = prompt_rows_a + prompt_columns_a;
const std::string prompts_b = prompt_rows_b + prompt_columns_b;

// Where the reports point: the statements of Ormelin's routines.
const std::string in_main_reading_rows = ormelin_at("main", "LIGA = static_cast");
// A report lists the innermost place first: a failed element read gives this line, then main's
// call of SAISIE. A failed count gives main's line alone, since main reads the counts itself.
const std::string in_saisie_reading = ormelin_at("SAISIE", "M[I][J] = read_real");
// Expected for a negative row count and for a negative column count alike; the latter has
// plain_line in front of it. With no rows, a column count of -1 passes, as the case "0, -1" shows.
const std::string in_saisie_sizing = ormelin_at("SAISIE", "set_length(M, L, C)");
const std::string main_calling_saisie_a = ormelin_at("main", "SAISIE(A, LIGA, COLA)");
const std::string in_produit_summing = ormelin_at("PRODUIT", "S = A[I][K] * B[K][J] + S");
// Reached with a bad size when B has no rows but -1 columns: SAISIE accepts that B, then sizing C
// with one row of -1 columns fails here.
const std::string in_produit_sizing = ormelin_at("PRODUIT", "set_length(C, LIGA, COLB)");
const std::string main_calling_produit = ormelin_at("main", "C = PRODUIT(");

// Class name and message as they stand in the report; the cases that expect either text end with
// status 217.
const std::string invalid_input = "EInOutError: Invalid input";
const std::string range_error = "ERangeError: Range check error";

// The whole-number text of the binary64 value nearest to -1e254: 255 characters.
const char* format_longest()
{
    // One minus sign, 17 digits and 237 zeros make the 255 characters. The string is static so
    // that the pointer returned stays valid after the call.
    static const std::string text = "-99999999999999994" + std::string(237, '0');
    return text.c_str();
}

// One run of the program: what is typed, and everything it must leave behind.
struct dialogue_case {
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char* name;
    std::string input;
    // For a failing run, what was written before the failure, with nothing after it.
    std::string output;
    // Compared after the addresses are masked; empty for the cases that end with status 0.
    std::string error;
    int exit_status;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// dialogue_case. Without it, a failure message would show the struct's raw bytes instead of the
// case's name.
void PrintTo(const dialogue_case& c, std::ostream* os)
{
    *os << c.name;
}

// Counts and elements differ at the end of input: a missing count reads as 0, so empty input gives
// three empty matrices, while a missing element is an error. Counts keep 32 bits: 4294967298 is
// 2^32 + 2 and gives 2 rows, 2147483648 turns negative and is refused. In the case of ignored
// text, a lone carriage return also ends a line, so "6\r2" holds an element of A and then B's row
// count; A is (5 6), B is (1 2) as a column, and 5*1 + 6*2 = 17.
const dialogue_case dialogue_cases[] = {
    {"empty_input", "", prompts_a + lines({"Matrice"}) + prompts_b + lines({"Matrice", "Matrice"}),
     "", 0},
    {"incompatible_sizes", "1\n2\n5\n6\n3\n1\n7\n8\n9\n\n",
     prompts_a + lines({"Matrice", "Nouvelle Ligne"}) + prompts_b +
         lines({"Matrice", "Nouvelle Ligne", "Nouvelle Ligne", "Nouvelle Ligne",
                "Dimensions incompatibles !!!"}),
     "", 0},
    {"rest_of_line_and_blank_lines_ignored", "1 9\n\n  \t\n2 x\n5 6 7\r\n\r\n6\r2\n1\n1\n2\n",
     prompts_a + lines({"Matrice", "Nouvelle Ligne"}) + prompts_b +
         lines({"Matrice", "Nouvelle Ligne", "Nouvelle Ligne", "Matrice", "17   "}),
     "", 0},
    {"no_rows_allow_negative_columns", "0\n-1\n1\n1\n4\n",
     prompts_a + lines({"Matrice"}) + prompts_b +
         lines({"Matrice", "Nouvelle Ligne", "Dimensions incompatibles !!!"}),
     "", 0},
    {"rows_without_columns", "2\n0\n0\n3\n",
     prompts_a + lines({"Matrice", "Nouvelle Ligne", "Nouvelle Ligne"}) + prompts_b +
         lines({"Matrice", "Matrice", " 0    0    0   ", " 0    0    0   "}),
     "", 0},
    {"count_keeps_low_32_bits", "4294967298\n0\n0\n0\n",
     prompts_a + lines({"Matrice", "Nouvelle Ligne", "Nouvelle Ligne"}) + prompts_b +
         lines({"Matrice", "Matrice", "", ""}),
     "", 0},
    {"decimal_comma_is_invalid", "1\n1\n2,5\n", prompts_a + lines({"Matrice", "Nouvelle Ligne"}),
     exception_report(invalid_input, {in_saisie_reading, main_calling_saisie_a}), 217},
    {"invalid_count", "abc\n", prompt_rows_a,
     exception_report(invalid_input, {in_main_reading_rows}), 217},
    {"real_read_at_end_of_input", "1\n1\n", prompts_a + lines({"Matrice", "Nouvelle Ligne"}),
     exception_report(invalid_input, {in_saisie_reading, main_calling_saisie_a}), 217},
    {"negative_rows", "-1\n2\n", prompts_a,
     exception_report(range_error, {in_saisie_sizing, main_calling_saisie_a}), 217},
    {"negative_columns", "2\n-1\n", prompts_a,
     exception_report(range_error, {plain_line, in_saisie_sizing, main_calling_saisie_a}), 217},
    {"rows_wrapping_to_negative", "2147483648\n1\n", prompts_a,
     exception_report(range_error, {in_saisie_sizing, main_calling_saisie_a}), 217},
    {"end_of_input_mark", "1\n1\n\x1a\n", prompts_a + lines({"Matrice", "Nouvelle Ligne"}),
     exception_report(invalid_input, {in_saisie_reading, main_calling_saisie_a}), 217},
    {"byte_order_mark_is_invalid",
     "\xEF\xBB\xBF"
     "1\n",
     prompt_rows_a, exception_report(invalid_input, {in_main_reading_rows}), 217},
};

// Holds no state; the tuple pairs a case with the way its input is delivered, and both suites
// below feed it.
class OrmelinDialogue : public testing::TestWithParam<std::tuple<dialogue_case, input_kind>> {};

TEST_P(OrmelinDialogue, WritesExactlyTheDialogue)
{
    const auto& [c, kind] = GetParam();
    run_options options;
    options.input = kind;
    const run_result r = run_program(ormelin, c.input, options);
    // Expectations rather than assertions, so one failing run shows its output, error and status
    // together.
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(mask_addresses(r.error), c.error);
    EXPECT_EQ(r.exit_status, c.exit_status);
}

// The empty first argument leaves these tests without a prefix. A second suite on the same fixture
// needs a prefix of its own, as Product below has.
INSTANTIATE_TEST_SUITE_P(, OrmelinDialogue,
                         testing::Combine(testing::ValuesIn(dialogue_cases),
                                          testing::Values(input_kind::file, input_kind::pipe)),
                         [](const auto& info) {
                             // The suffix keeps the two runs of a case apart, for example
                             // empty_input_file and empty_input_pipe; GoogleTest refuses duplicate
                             // names.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == input_kind::file ? "_file"
                                                                                 : "_pipe");
                         });

// The dialogue of two 1 by 1 matrices a and b.
std::string one_by_one_input(const char* a, const char* b)
{
    // Values go in as raw text, so a case can pass "Nan" or "2,5". For "3" and "0.5" the result is
    // 1, 1, 3, 1, 1, 0.5, each on its line, then an empty line.
    return std::string("1\n1\n") + a + "\n1\n1\n" + b + "\n\n";
}

// Ends where B has been read. Cases that finish append the product's heading and rows; cases that
// fault in PRODUIT expect this text alone, because the heading is written only after the product
// is computed.
const std::string one_by_one_dialogue = prompts_a + lines({"Matrice", "Nouvelle Ligne"}) +
                                        prompts_b + lines({"Matrice", "Nouvelle Ligne"});

// The product fault report: PRODUIT's sum, then main's call of PRODUIT.
std::string product_fault(const char* class_and_message)
{
    return exception_report(class_and_message, {in_produit_summing, main_calling_produit});
}

// Elements print as whole numbers, halves away from zero, with a space where a minus would stand.
// In two_by_two the first row is 1*0.5 + 2*1 = 2.5, shown as 3, and 1*-1 + 2*0.25 = -0.5, shown as
// -1. Very large values change to the exponent form: 1e300 does, -1e254 still prints in full. In
// sum_overflow both products are finite and only their sum exceeds the binary64 range. An empty
// inner dimension gives sums of 0.
const dialogue_case product_cases[] = {
    {"two_by_two", "2\n2\n1\n2\n3\n4\n2\n2\n0.5\n-1\n1\n0.25\n\n",
     prompts_a + lines({"Matrice", "Nouvelle Ligne", "Nouvelle Ligne"}) + prompts_b +
         lines({"Matrice", "Nouvelle Ligne", "Nouvelle Ligne", "Matrice", " 3   -1   ",
                " 6   -2   "}),
     "", 0},
    {"one_by_one", one_by_one_input("3", "0.5"), one_by_one_dialogue + lines({"Matrice", " 2   "}),
     "", 0},
    {"halves_away_from_zero", one_by_one_input("-2.5", "1"),
     one_by_one_dialogue + lines({"Matrice", "-3   "}), "", 0},
    {"negative_rounding_to_zero", one_by_one_input("-0.4", "1"),
     one_by_one_dialogue + lines({"Matrice", " 0   "}), "", 0},
    {"just_below_a_half_rounds_up", one_by_one_input("2.4999999999999996", "1"),
     one_by_one_dialogue + lines({"Matrice", " 3   "}), "", 0},
    {"nan_passes_through", one_by_one_input("Nan", "5"),
     one_by_one_dialogue + lines({"Matrice", "Nan   "}), "", 0},
    {"infinity", one_by_one_input("inf", "2"), one_by_one_dialogue + lines({"Matrice", "+Inf   "}),
     "", 0},
    {"negative_infinity", one_by_one_input("-inf", "2"),
     one_by_one_dialogue + lines({"Matrice", "-Inf   "}), "", 0},
    {"exponent_form", one_by_one_input("1e150", "1e150"),
     one_by_one_dialogue + lines({"Matrice", "1.0E+300   "}), "", 0},
    {"longest_whole_number", one_by_one_input("-1e254", "1"),
     one_by_one_dialogue + lines({"Matrice", std::string(format_longest()) + "   "}), "", 0},
    {"underflow_is_no_error", one_by_one_input("1e-200", "1e-200"),
     one_by_one_dialogue + lines({"Matrice", " 0   "}), "", 0},
    {"zero_times_infinity_is_invalid", one_by_one_input("inf", "0"), one_by_one_dialogue,
     product_fault("EInvalidOp: Invalid floating point operation"), 217},
    {"overflow", one_by_one_input("1e200", "1e200"), one_by_one_dialogue,
     product_fault("EOverflow: Floating point overflow"), 217},
    {"sum_overflow", "1\n2\n1e308\n1e308\n2\n1\n1\n1\n\n",
     prompts_a + lines({"Matrice", "Nouvelle Ligne"}) + prompts_b +
         lines({"Matrice", "Nouvelle Ligne", "Nouvelle Ligne"}),
     product_fault("EOverflow: Floating point overflow"), 217},
    // -inf + 1e200 * 1e200: the product overflows before the sum is invalid.
    {"overflow_before_invalid_in_one_step", "1\n2\n-inf\n1e200\n2\n1\n1\n1e200\n\n",
     prompts_a + lines({"Matrice", "Nouvelle Ligne"}) + prompts_b +
         lines({"Matrice", "Nouvelle Ligne", "Nouvelle Ligne"}),
     product_fault("EOverflow: Floating point overflow"), 217},
    // Two faulty elements: the first in row order decides (the invalid
    // operation at K = 1), not the one whose fault comes at a lower K.
    {"first_faulty_element_decides", "1\n2\n1e200\ninf\n2\n2\n1\n1e200\n0\n1\n\n",
     prompts_a + lines({"Matrice", "Nouvelle Ligne"}) + prompts_b +
         lines({"Matrice", "Nouvelle Ligne", "Nouvelle Ligne"}),
     product_fault("EInvalidOp: Invalid floating point operation"), 217},
    // The fault in the second element: the first one's loop, checked as
    // well, stays within its row of a and the rows of b.
    {"fault_in_a_later_element", "1\n1\n1e200\n1\n2\n1\n1e200\n\n", one_by_one_dialogue,
     product_fault("EOverflow: Floating point overflow"), 217},
    {"no_inner_dimension", "2\n0\n0\n2\n\n",
     prompts_a + lines({"Matrice", "Nouvelle Ligne", "Nouvelle Ligne"}) + prompts_b +
         lines({"Matrice", "Matrice", " 0    0   ", " 0    0   "}),
     "", 0},
    {"no_rows_no_inner_dimension", "0\n0\n0\n3\n\n",
     prompts_a + lines({"Matrice"}) + prompts_b + lines({"Matrice", "Matrice"}), "", 0},
    {"product_without_columns", "2\n1\n1\n2\n1\n0\n\n",
     prompts_a + lines({"Matrice", "Nouvelle Ligne", "Nouvelle Ligne"}) + prompts_b +
         lines({"Matrice", "Nouvelle Ligne", "Matrice", "", ""}),
     "", 0},
    {"negative_product_columns", "1\n0\n0\n-1\n",
     prompts_a + lines({"Matrice", "Nouvelle Ligne"}) + prompts_b + lines({"Matrice"}),
     exception_report(range_error, {plain_line, in_produit_sizing, main_calling_produit}), 217},
};

// The prefix separates these tests from the first suite's, so a case name may occur in both
// tables.
INSTANTIATE_TEST_SUITE_P(Product, OrmelinDialogue,
                         testing::Combine(testing::ValuesIn(product_cases),
                                          testing::Values(input_kind::file, input_kind::pipe)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == input_kind::file ? "_file"
                                                                                 : "_pipe");
                         });

TEST(OrmelinLocale, DecimalCommaLocaleShowsACommaInTheExponentForm)
{
    run_options options;
    // The product 1e300 is chosen because only the exponent form shows a decimal mark; a whole
    // number would look the same in either locale.
    options.locale = "fr_FR.UTF-8";
    options.locale_path = LOCALE_PATH;
    const run_result r = run_program(ormelin, one_by_one_input("1e150", "1e150"), options);
    EXPECT_EQ(r.output, one_by_one_dialogue + lines({"Matrice", "1,0E+300   "}));
    EXPECT_EQ(r.exit_status, 0);
    // Typed numbers do not follow the locale: a decimal comma stays invalid.
    const run_result comma = run_program(ormelin, one_by_one_input("2,5", "1"), options);
    // The failing value is A's only element, so the run stops in the first SAISIE and B's lines
    // are not read.
    EXPECT_EQ(comma.exit_status, 217);
    EXPECT_EQ(mask_addresses(comma.error),
              exception_report(invalid_input, {in_saisie_reading, main_calling_saisie_a}));
#ifdef UNDER_WINE
    // wine wrote fr_FR's separators into the prefix's region settings, and
    // rewrites them as each program of another locale starts: the other
    // tests' programs, started together, could find them half rewritten. A
    // run in their locale, awaited, writes theirs back first.
    EXPECT_EQ(run_program(ormelin, one_by_one_input("1", "1")).exit_status, 0);
#endif
}

// The locale of whoever runs the tests does not reach the programs they start.
TEST(OrmelinLocale, CallersLocaleIsNotPassedOn)
{
    // Set in the test's own process, replacing earlier values. LOCPATH is set as well so that the
    // French locale could really be found: if these variables reached the program, the result
    // would show a comma.
    setenv("LANG", "fr_FR.UTF-8", 1);
    setenv("LC_NUMERIC", "fr_FR.UTF-8", 1);
    setenv("LOCPATH", LOCALE_PATH, 1);
    const run_result r = run_program(ormelin, one_by_one_input("1e150", "1e150"));
    // Removed before the expectations, so that programs and tests that follow in this process do
    // not meet them.
    unsetenv("LANG");
    unsetenv("LC_NUMERIC");
    unsetenv("LOCPATH");
    EXPECT_EQ(r.output, one_by_one_dialogue + lines({"Matrice", "1.0E+300   "}));
    EXPECT_EQ(r.exit_status, 0);
}

} // namespace
