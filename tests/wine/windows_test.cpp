// The Windows programs' own cases under wine: exhausted storage under an
// address-space limit that leaves room for wine itself, and the programs run
// from the unpacked zip, their back-traces read from the debug files beside
// them, or plain without them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "expected_output.h"
#include "run_program.h"

namespace {

// wine reserves about 1.8 GB of address space for itself at its start.
constexpr long limit_with_room_for_wine = 3L << 30;

TEST(WindowsStorage, ExhaustedStorageIs203)
{
    run_options options;
    options.address_space_limit = limit_with_room_for_wine;
    // 2147483647 elements of 8 bytes: far beyond the limit.
    const run_result r = run_program(VESTARO_PATH, "2147483647\n", options);
    EXPECT_EQ(r.output, "Taille du tableau = ");
    EXPECT_EQ(mask_addresses(r.error),
              lines({"Runtime error 203 at $ADDRESS", plain_line,
                     vestaro_at("main", "set_length(T, N)"), plain_line, ""}));
    EXPECT_EQ(r.exit_status, 203);
}

class UnpackedZip : public testing::Test {
  protected:
    static std::filesystem::path folder;

    static void SetUpTestSuite()
    {
        char name[] = "/tmp/ormelin_vestaro_zip_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        const std::string unpack =
            "cd '" + folder.string() + "' && '" CMAKE_COMMAND "' -E tar xf '" PACKAGE_ZIP "'";
        ASSERT_EQ(std::system(unpack.c_str()), 0);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }
};

std::filesystem::path UnpackedZip::folder;

TEST_F(UnpackedZip, HoldsTheProgramsTheirDebugFilesAndManuals)
{
    for (const char* file : {"Ormelin.exe", "Ormelin.debug", "Ormelin.txt", "Vestaro.exe",
                             "Vestaro.debug", "Vestaro.txt"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / file)) << file;
}

TEST_F(UnpackedZip, ProgramsRunFromItWithTheirBacktraces)
{
    const std::string vestaro = (folder / "Vestaro.exe").string();
    const run_result average = run_program(vestaro, "1\n2.5\n\n");
    EXPECT_EQ(average.output, "Taille du tableau = valeur numero 0 = " +
                                  lines({"valeur numero 0 =  2.5000000000000000E+000",
                                         "Moyenne =  2.5000000000000000E+000"}));
    EXPECT_EQ(average.exit_status, 0);

    const run_result invalid = run_program(vestaro, "2\n1\nabc\n");
    EXPECT_EQ(mask_addresses(invalid.error),
              lines({"Runtime error 106 at $ADDRESS", vestaro_at("SAISIE", "T[I] = read_real"),
                     vestaro_at("main", "SAISIE(T);"), plain_line, ""}));
    EXPECT_EQ(invalid.exit_status, 106);

    const run_result overflow =
        run_program((folder / "Ormelin.exe").string(), "1\n1\n1e200\n1\n1\n1e200\n\n");
    EXPECT_EQ(mask_addresses(overflow.error),
              exception_report("EOverflow: Floating point overflow",
                               {ormelin_at("PRODUIT", "S = A[I][K] * B[K][J] + S"),
                                ormelin_at("main", "C = PRODUIT(")}));
    EXPECT_EQ(overflow.exit_status, 217);
}

TEST_F(UnpackedZip, ProgramWithoutItsDebugFileGivesPlainLines)
{
    // The stripped program alone: the start-up code and the system's
    // libraries, whatever debug information they carry, give no names either.
    const std::filesystem::path alone = folder / "alone";
    std::filesystem::create_directory(alone);
    std::filesystem::copy_file(folder / "Ormelin.exe", alone / "Ormelin.exe");
    const run_result overflow =
        run_program((alone / "Ormelin.exe").string(), "1\n1\n1e200\n1\n1\n1e200\n\n");
    EXPECT_EQ(mask_addresses(overflow.error),
              exception_report("EOverflow: Floating point overflow", {plain_line, plain_line}));
    EXPECT_EQ(overflow.exit_status, 217);
}

} // namespace
