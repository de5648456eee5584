// The Windows programs' own cases under wine: exhausted storage under an
// address-space limit that leaves room for wine itself, the separators that
// the user set in the region settings, and the programs run from the
// unpacked zip's one folder, their back-traces read from the debug files
// beside them, or plain without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "expected_output.h"
#include "run_program.h"

extern char** environ;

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

// Sets the user's decimal symbol in the prefix's region settings: a
// registry file (UTF-16, so that any character passes) imported by wine's
// reg, awaited. reg runs in the C locale of the programs that the tests
// start, and wine rewrites the key for that locale as reg starts, before the
// import: no later program of that locale rewrites it again.
void set_user_decimal_symbol(const std::u16string& symbol)
{
    const std::u16string text = u"\ufeffWindows Registry Editor Version 5.00\r\n\r\n"
                                u"[HKEY_CURRENT_USER\\Control Panel\\International]\r\n"
                                u"\"sDecimal\"=\"" +
                                symbol + u"\"\r\n";
    char path[] = "/tmp/ormelin_international_XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    std::string bytes;
    for (const char16_t c : text) bytes += {static_cast<char>(c & 0xff), static_cast<char>(c >> 8)};
    ASSERT_EQ(write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(file);
    run_options options;
    options.arguments = {"import", std::string("Z:") + path};
    const run_result r = run_program("reg", "", options);
    unlink(path);
    ASSERT_EQ(r.exit_status, 0) << r.error;
}

// The decimal symbol that the user set in the region settings is the
// product's, as the locale's own one would be; one beyond ASCII gives ".".
// The thousands separator stays the locale's: "-0.4" still rounds to "0".
TEST(OrmelinLocale, DecimalSymbolSetByTheUser)
{
    struct symbol_case {
        std::u16string symbol;
        std::string shown;
    };
    const symbol_case cases[] = {{u";", "1;0E+300   "}, {u"\u066b", "1.0E+300   "}};
    for (const symbol_case& c : cases) {
        SCOPED_TRACE(c.shown);
        set_user_decimal_symbol(c.symbol);
        const run_result r = run_program(ORMELIN_PATH, "2\n1\n1e300\n-0.4\n1\n1\n1\n\n");
        EXPECT_EQ(r.output, "nombre de lignes de A : nombre de colonnes de A : " +
                                lines({"Matrice", "Nouvelle Ligne", "Nouvelle Ligne"}) +
                                "nombre de lignes de B : nombre de colonnes de B : " +
                                lines({"Matrice", "Nouvelle Ligne", "Matrice", c.shown, " 0   "}));
        EXPECT_EQ(r.exit_status, 0);
    }
    // The other tests' programs find the locale's own symbol again.
    set_user_decimal_symbol(u".");
}

class UnpackedZip : public testing::Test {
  protected:
    // Where the zip is unpacked, and its one folder there, named as the zip.
    static std::filesystem::path unpacked;
    static std::filesystem::path folder;

    static void SetUpTestSuite()
    {
        char name[] = "/tmp/ormelin_vestaro_zip_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        unpacked = name;
        folder = unpacked / std::filesystem::path(PACKAGE_ZIP).stem();
        // Without a shell: the paths may hold blanks or quotes.
        std::string words[] = {CMAKE_COMMAND, "-E",  "chdir", unpacked.string(), CMAKE_COMMAND,
                               "-E",          "tar", "xf",    PACKAGE_ZIP};
        std::vector<char*> arguments;
        for (std::string& word : words) arguments.push_back(word.data());
        arguments.push_back(nullptr);
        pid_t child = -1;
        ASSERT_EQ(posix_spawn(&child, CMAKE_COMMAND, nullptr, nullptr, arguments.data(), environ),
                  0);
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(unpacked); }
};

std::filesystem::path UnpackedZip::unpacked;
std::filesystem::path UnpackedZip::folder;

TEST_F(UnpackedZip, OneFolderHoldsTheProgramsDebugFilesAndTextsInCrLf)
{
    std::vector<std::string> top_level;
    for (const auto& entry : std::filesystem::directory_iterator(unpacked))
        top_level.push_back(entry.path().filename().string());
    EXPECT_EQ(top_level, std::vector<std::string>{folder.filename().string()});

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Ormelin.debug", "Ormelin.exe", "Ormelin.txt",
                                               "README.txt", "Vestaro.debug", "Vestaro.exe",
                                               "Vestaro.txt", "copyright.txt"}));

    // Every line of the texts ends with CR LF.
    for (const char* text : {"Ormelin.txt", "Vestaro.txt", "README.txt", "copyright.txt"}) {
        std::ifstream file(folder / text, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        EXPECT_GT(bytes.size(), 2u) << text;
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << text;
        for (std::size_t end = bytes.find('\n'); end != std::string::npos;
             end = bytes.find('\n', end + 1))
            ASSERT_TRUE(end > 0 && bytes[end - 1] == '\r') << text << " at byte " << end;
    }
}

// The texts are plain ASCII, with no control byte but the line ends (a
// manual page rendered with overstrikes has backspaces, with styles escape
// sequences); the manual pages quote the programs' own texts.
TEST_F(UnpackedZip, TextsArePlainAsciiAndQuoteTheProgramsTexts)
{
    for (const char* text : {"Ormelin.txt", "Vestaro.txt", "README.txt", "copyright.txt"}) {
        std::ifstream file(folder / text, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        const auto other = std::find_if(bytes.begin(), bytes.end(), [](unsigned char c) {
            return (c < 0x20 && c != '\r' && c != '\n') || c > 0x7e;
        });
        EXPECT_EQ(other, bytes.end())
            << text << " holds the byte " << int(static_cast<unsigned char>(*other)) << " at "
            << other - bytes.begin();
    }
    const auto page = [&](const char* name) {
        std::ifstream file(folder / name, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(file), {}};
    };
    const std::string ormelin = page("Ormelin.txt");
    for (const char* quoted : {"\"Dimensions incompatibles !!!\"", "\"Nouvelle Ligne\"",
                               "\"nombre de lignes de B : \"", "\"EInOutError: Invalid input\""})
        EXPECT_NE(ormelin.find(quoted), std::string::npos) << quoted;
    const std::string vestaro = page("Vestaro.txt");
    for (const char* quoted : {"\" 1.0000000000000001E-001\"", "\"Moyenne = \""})
        EXPECT_NE(vestaro.find(quoted), std::string::npos) << quoted;
}

// The value of the string KEY of the version resource in the image BYTES:
// after the key in UTF-16LE, its end and the padding to 4 bytes, the value
// up to its end (ASCII only). Empty when the key is not there.
std::string version_string(const std::string& bytes, std::string_view key)
{
    std::string wide;
    for (char c : key) wide += {c, '\0'};
    wide += {'\0', '\0'};
    std::size_t at = bytes.find(wide);
    if (at == std::string::npos) return "";
    at += wide.size();
    while (at + 1 < bytes.size() && bytes[at] == 0 && bytes[at + 1] == 0) at += 2;
    std::string value;
    for (; at + 1 < bytes.size() && (bytes[at] != 0 || bytes[at + 1] != 0); at += 2)
        value += bytes[at];
    return value;
}

TEST_F(UnpackedZip, ProgramsCarryTheirVersionResource)
{
    for (const std::string program : {"Ormelin", "Vestaro"}) {
        std::ifstream file(folder / (program + ".exe"), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        EXPECT_EQ(version_string(bytes, "ProductName"), "Ormelin and Vestaro") << program;
        EXPECT_EQ(version_string(bytes, "ProductVersion"), "1.0.0") << program;
        EXPECT_EQ(version_string(bytes, "FileVersion"), "1.0.0") << program;
        EXPECT_EQ(version_string(bytes, "OriginalFilename"), program + ".exe");
    }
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
