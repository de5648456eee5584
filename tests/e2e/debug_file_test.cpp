// What stands beside a stripped Ormelin under the name of its debug file: a
// FIFO, a file past the size bound, the debug file of another program with
// a CRC made to match. Each gives the plain lines at once; the real debug
// file, also padded to the bound, gives the named lines.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "expected_output.h"
#include "fifo_watcher.h"
#include "platform/mapped_files.h"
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
    for (const std::uint64_t size : {max_mapped_file_size, max_mapped_file_size + 1}) {
        SCOPED_TRACE(size);
        write_with_crc(folder / "Ormelin.debug", own, size, link_crc);
        EXPECT_EQ(fs::file_size(folder / "Ormelin.debug"), size);
        EXPECT_EQ(report(),
                  exception_report(invalid_input, {size == max_mapped_file_size
                                                       ? ormelin_at("main", "LIGA = static_cast")
                                                       : plain_line}));
    }
}

// Vestaro's debug file with four bytes that give it the CRC of Ormelin's
// link: the build ids differ, so its names and lines are not taken.
TEST_F(DebugFileBeside, DebugFileOfAnotherBuildIsNotTaken)
{
    const std::vector<std::uint8_t> vestaro =
        read_file(fs::path(STRIPPED_FOLDER) / ".debug/Vestaro.debug");
    write_with_crc(folder / "Ormelin.debug", vestaro, vestaro.size() + 4, link_crc);
    ASSERT_EQ(~crc_state(0xffffffffu, read_file(folder / "Ormelin.debug")), link_crc);
    EXPECT_EQ(report(), exception_report(invalid_input, {plain_line}));
}

} // namespace
