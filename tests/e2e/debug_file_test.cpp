// What stands beside a stripped Ormelin under the name of its debug file: a
// FIFO, a file past the size bound, the debug file of another program with
// a CRC made to match. Each gives the plain lines at once; the real debug
// file, also padded to the bound, gives the named lines. And the installed
// programs: a normal run never reads its debug file, and one cut short or
// replaced while the program runs gives plain lines, never a signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "expected_output.h"
#include "fifo_watcher.h"
#include "platform/file_reads.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

// The CRC-32 of .gnu_debuglink (reflected, polynomial 0xedb88320), computed
// here from its definition.
constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

// The register after `bytes`, from `state` (0xffffffff at the start; the CRC
// is its complement at the end).
std::uint32_t crc_state(std::uint32_t state, const std::vector<std::uint8_t>& bytes)
{
    for (std::uint8_t b : bytes) state = crc_table[(state ^ b) & 0xff] ^ (state >> 8);
    return state;
}

// Four bytes that bring the register from `state` to the one whose CRC is
// `crc`. Each byte's table entry is fixed by the top byte of the register it
// makes, so the entries are found from the last one back; the bytes are
// then the ones that index them.
std::vector<std::uint8_t> crc_forcing_bytes(std::uint32_t state, std::uint32_t crc)
{
    std::uint32_t wanted = ~crc;
    std::array<std::uint8_t, 4> index{};
    for (int k = 3; k >= 0; --k) {
        for (unsigned i = 0; i < 256; ++i) {
            if (crc_table[i] >> 24 == wanted >> 24) index[k] = static_cast<std::uint8_t>(i);
        }
        wanted = (wanted ^ crc_table[index[k]]) << 8;
    }
    std::vector<std::uint8_t> bytes;
    for (std::uint8_t i : index) {
        const std::uint8_t b = static_cast<std::uint8_t>((state ^ i) & 0xff);
        bytes.push_back(b);
        state = crc_table[(state ^ b) & 0xff] ^ (state >> 8);
    }
    return bytes;
}

std::vector<std::uint8_t> read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

// `contents`, then zero bytes and four bytes that make the CRC `crc`, in a
// sparse file of `size` bytes.
void write_with_crc(const fs::path& path, const std::vector<std::uint8_t>& contents,
                    std::uint64_t size, std::uint32_t crc)
{
    write_file(path, contents);
    std::uint32_t state = crc_state(0xffffffffu, contents);
    const std::vector<std::uint8_t> zeros(1 << 20, 0);
    std::uint64_t length = contents.size();
    for (; length + zeros.size() <= size - 4; length += zeros.size())
        state = crc_state(state, zeros);
    const std::vector<std::uint8_t> rest(size - 4 - length, 0);
    state = crc_state(state, rest);
    fs::resize_file(path, size - 4);
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(crc_forcing_bytes(state, crc).data()), 4);
}

// A stripped Ormelin alone in a folder of its own; its debug file, the one
// its link names, is what each test puts beside it.
class DebugFileBeside : public testing::Test {
  protected:
    void SetUp() override
    {
        char name[] = "/tmp/debug_file_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        fs::copy_file(fs::path(STRIPPED_FOLDER) / "Ormelin", folder / "Ormelin");
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string report() const
    {
        const run_result r = run_program((folder / "Ormelin").string(), "abc\n");
        EXPECT_EQ(r.exit_status, 217);
        return mask_addresses(r.error);
    }

    fs::path folder;
    const std::vector<std::uint8_t> own =
        read_file(fs::path(STRIPPED_FOLDER) / ".debug/Ormelin.debug");
    const std::uint32_t link_crc = ~crc_state(0xffffffffu, own); // what the link holds
};

const std::string invalid_input = "EInOutError: Invalid input";

TEST_F(DebugFileBeside, OwnDebugFileNamesTheRoutines)
{
    write_file(folder / "Ormelin.debug", own);
    EXPECT_EQ(report(),
              exception_report(invalid_input, {ormelin_at("main", "LIGA = static_cast")}));
}

// The run would wait for ever on a FIFO opened for reading: the watcher ends
// such a wait and shows that it happened.
TEST_F(DebugFileBeside, FifoIsNotOpened)
{
    fifo_watcher fifo((folder / "Ormelin.debug").string());
    ASSERT_TRUE(fifo.made());
    const std::string text = report();
    EXPECT_FALSE(fifo.stop());
    EXPECT_EQ(text, exception_report(invalid_input, {plain_line}));
}

// Ormelin's own debug file padded with zeros, its CRC still the link's: at
// the bound it is read, one byte past it, not.
TEST_F(DebugFileBeside, FilePastTheSizeBoundIsNotRead)
{
    for (const std::uint64_t size : {max_readable_file_size, max_readable_file_size + 1}) {
        SCOPED_TRACE(size);
        write_with_crc(folder / "Ormelin.debug", own, size, link_crc);
        EXPECT_EQ(fs::file_size(folder / "Ormelin.debug"), size);
        EXPECT_EQ(report(),
                  exception_report(invalid_input, {size == max_readable_file_size
                                                       ? ormelin_at("main", "LIGA = static_cast")
                                                       : plain_line}));
    }
}

// The note of a GNU build id of 20 bytes: its owner's size, the id's size,
// NT_GNU_BUILD_ID and the owner "GNU".
constexpr std::uint8_t build_id_note[16] = {4, 0, 0, 0, 20, 0, 0, 0, 3, 0, 0, 0, 'G', 'N', 'U', 0};

// Vestaro's debug file with four bytes that give it the CRC of Ormelin's
// link: its build id differs from Ormelin's, or it has none (its note of
// another type), so its names and lines are not taken.
TEST_F(DebugFileBeside, DebugFileOfAnotherBuildIsNotTaken)
{
    for (const bool without_id : {false, true}) {
        SCOPED_TRACE(without_id);
        std::vector<std::uint8_t> vestaro =
            read_file(fs::path(STRIPPED_FOLDER) / ".debug/Vestaro.debug");
        if (without_id) {
            const auto note = std::search(vestaro.begin(), vestaro.end(), std::begin(build_id_note),
                                          std::end(build_id_note));
            ASSERT_NE(note, vestaro.end());
            note[8] = 0x7f; // a type of no build id
        }
        write_with_crc(folder / "Ormelin.debug", vestaro, vestaro.size() + 4, link_crc);
        ASSERT_EQ(~crc_state(0xffffffffu, read_file(folder / "Ormelin.debug")), link_crc);
        EXPECT_EQ(report(), exception_report(invalid_input, {plain_line}));
    }
}

// Both programs as installed: stripped, their debug files in .debug/.
class InstalledPrograms : public testing::Test {
  protected:
    void SetUp() override
    {
        char name[] = "/tmp/installed_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        fs::create_directory(folder / ".debug");
        for (const char* program : {"Ormelin", "Vestaro"}) {
            fs::copy_file(fs::path(STRIPPED_FOLDER) / program, folder / program);
            fs::copy_file(fs::path(STRIPPED_FOLDER) / ".debug" / (std::string(program) + ".debug"),
                          debug_file(program));
        }
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path debug_file(const std::string& program) const
    {
        return folder / ".debug" / (program + ".debug");
    }

    fs::path folder;
};

const std::string vestaro_empty_average =
    "Taille du tableau = Moyenne = " +
    lines({"Runtime error 207 at $ADDRESS", plain_line, plain_line}) +
    plain_lines(start_up_and_platform_callers) + lines({""});

// The debug file cut short or replaced by the other program's while the
// program waits at its first prompt: the report that follows reads what is
// there then, and gives plain lines and the failure's status.
TEST_F(InstalledPrograms, DebugFileChangedWhileTheProgramRuns)
{
    struct failure {
        std::string program, input, output, error;
        int exit_status;
    };
    const failure failures[] = {
        {"Vestaro", "0\n", vestaro_empty_average, "", 207},
        {"Ormelin", "abc\n",
         "nombre de lignes de A : ", exception_report(invalid_input, {plain_line}), 217},
    };
    enum change { emptied, halved, replaced };
    for (const change c : {emptied, halved, replaced}) {
        for (const failure& f : failures) {
            SCOPED_TRACE(f.program + " " + std::to_string(c));
            const fs::path path = debug_file(f.program);
            const fs::path other = debug_file(f.program == "Vestaro" ? "Ormelin" : "Vestaro");
            run_options options;
            options.input = input_kind::pipe;
            options.at_first_output = [&](int) {
                if (c == replaced) {
                    fs::copy_file(other, folder / "other.debug");
                    fs::rename(folder / "other.debug", path);
                } else {
                    fs::resize_file(path, c == emptied ? 0 : fs::file_size(path) / 2);
                }
            };
            const run_result r = run_program((folder / f.program).string(), f.input, options);
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(mask_addresses(r.output), f.output);
            EXPECT_EQ(mask_addresses(r.error), f.error);
            EXPECT_EQ(r.exit_status, f.exit_status);
            fs::copy_file(fs::path(STRIPPED_FOLDER) / ".debug" / (f.program + ".debug"), path,
                          fs::copy_options::overwrite_existing);
        }
    }
}

// The reports read the debug files on the stack that is left to them: a
// 24 KiB one is enough.
TEST_F(InstalledPrograms, ReportsReadTheDebugFileOnASmallStack)
{
    run_options small_stack;
    small_stack.stack_limit = 24 * 1024;
    const run_result vestaro = run_program((folder / "Vestaro").string(), "0\n", small_stack);
    EXPECT_EQ(mask_addresses(vestaro.output),
              "Taille du tableau = Moyenne = " +
                  lines({"Runtime error 207 at $ADDRESS", vestaro_at("MOYENNE", "= SOMME / L;"),
                         vestaro_at("main", "MOYENNE(T)")}) +
                  plain_lines(start_up_and_platform_callers) + lines({""}));
    EXPECT_EQ(vestaro.exit_status, 207);
    const run_result ormelin = run_program((folder / "Ormelin").string(), "abc\n", small_stack);
    EXPECT_EQ(mask_addresses(ormelin.error),
              exception_report(invalid_input, {ormelin_at("main", "LIGA = static_cast")}));
    EXPECT_EQ(ormelin.exit_status, 217);
}

// The opens and reads of a debug file while it is watched.
class file_watch {
  public:
    explicit file_watch(const fs::path& path) : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (descriptor_ >= 0) inotify_add_watch(descriptor_, path.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~file_watch() { close(descriptor_); }
    file_watch(const file_watch&) = delete;
    file_watch& operator=(const file_watch&) = delete;

    // True when the file was opened or read since the last call.
    bool touched()
    {
        alignas(inotify_event) char events[4096];
        bool any = false;
        while (read(descriptor_, events, sizeof events) > 0) any = true;
        return any;
    }

  private:
    int descriptor_;
};

// A normal run reads nothing of its debug file; a report reads it (which
// shows that the watch sees the program's reads).
TEST_F(InstalledPrograms, NormalRunNeverReadsTheDebugFile)
{
    struct run {
        std::string program, input;
        bool report;
    };
    const run runs[] = {
        {"Vestaro", "2\n1.5\n2.5\n\n", false},
        {"Ormelin", "1\n1\n3\n1\n1\n4\n\n", false},
        {"Vestaro", "abc\n", true},
        {"Ormelin", "abc\n", true},
    };
    for (const run& r : runs) {
        SCOPED_TRACE(r.program + " " + r.input);
        file_watch watch(debug_file(r.program));
        const run_result result = run_program((folder / r.program).string(), r.input);
        EXPECT_EQ(result.exit_status, r.report ? (r.program == "Vestaro" ? 106 : 217) : 0);
        EXPECT_EQ(result.error.find(r.program + ".cpp") != std::string::npos, r.report);
        EXPECT_EQ(watch.touched(), r.report);
    }
}

} // namespace
