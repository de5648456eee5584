// Source-line back-trace lines: the fixture program and its stripped, linked
// and damaged copies, run as processes; and the lines made in this process.
#include <gtest/gtest.h>

#include <cstdint>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "backtrace/backtrace_line.h"
#include "backtrace/debug_backtrace_line.h"
#include "backtrace/fixture_runs.h"

namespace {

using namespace backtrace_test;

// The full line of a return or fault site, cut at 255 characters as the
// maker cuts it.
std::string full_line(const site& s)
{
    const std::string line = plain(s.address) + "  " + s.routine + ",  line " +
                             std::to_string(s.line) + " of " + fixture_file;
    return line.substr(0, short_text::capacity);
}

bool file_exists(const std::string& path)
{
    return std::ifstream(path).good();
}

// Every return site of a fixture's healthy run gets its routine, line and
// file, and so does the fault site, a routine's first instruction, on the
// row that starts there; the start as a return address, the returns into the
// shared library and the start-up part (both with debug information of their
// own) and the addresses outside every routine get plain lines.
void expect_named_sites(const std::string& name)
{
    SCOPED_TRACE(name);
    const fixture_run run = run_fixture(name);
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.sites.size(), site_total);
    for (const site& s : run.sites) {
        SCOPED_TRACE(s.text);
        if (s.kind == "return" || s.kind == "fault") {
            EXPECT_EQ(s.text, full_line(s));
        } else if (s.kind == "line_zero") {
            // A row of line 0 gives no line number, only the routine and
            // file. clang's assembler keeps the row; GNU as drops rows of
            // line 0, so that the row before, of a true line, holds the
            // address there.
            EXPECT_EQ(s.text.rfind(plain(s.address) + "  " + s.routine + ", ", 0), 0u);
            EXPECT_EQ(s.text.find(" line 0 "), std::string::npos);
#if defined(__clang__)
            // Built with clang, every fixture keeps the row, of file 1 of its
            // table: in a DWARF 5 table built with the project's flags that
            // is a header, the fixture being file 0.
            EXPECT_EQ(s.text.rfind(plain(s.address) + "  " + s.routine + ",  of ", 0), 0u);
#else
            EXPECT_EQ(s.text.substr(s.text.size() - fixture_file.size() - 4),
                      " of " + fixture_file);
#endif
            if (name == "clang") {
                EXPECT_EQ(s.text, plain(s.address) + "  " + s.routine + ",  of " + fixture_file);
            }
        } else if (s.kind == "start") {
            // The start itself lies in no routine (start < address < end).
            EXPECT_EQ(s.text.rfind(plain(s.address), 0), 0u);
            EXPECT_EQ(s.text.find(s.routine), std::string::npos);
        } else {
            EXPECT_EQ(s.text, plain(s.address));
        }
    }
}

TEST(BacktraceFixture, ProgramRoutinesGetNameLineAndFile)
{
    // Built by g++ in three DWARF versions, and stripped with the debug file
    // found beside it or in .debug/: its own by the build id, or by the CRC
    // when the program or both carry none.
    for (const char* name :
         {"backtrace_fixture_dwarf5", "backtrace_fixture_dwarf4", "backtrace_fixture_dwarf2",
          "linked", "linked_subfolder", "linked_no_ids", "linked_no_image_id"})
        expect_named_sites(name);
}

TEST(BacktraceFixture, ClangIndexedFormsGetNameLineAndFile)
{
    if (!file_exists(fixtures + "/clang"))
        GTEST_SKIP() << "no clang-built fixture: clang++ was not found when the build was "
                        "configured (scripts/setup.sh --clang installs it)";
    expect_named_sites("clang");
}

TEST(BacktraceFixture, LongRoutineNameIsCutAt255Characters)
{
    const fixture_run run = run_fixture("backtrace_fixture_dwarf5");
    ASSERT_EQ(run.status, 0);
    int long_names = 0;
    for (const site& s : run.sites) {
        EXPECT_LE(s.text.size(), short_text::capacity);
        if (s.routine.size() > 200) {
            ++long_names;
            EXPECT_EQ(s.text.size(), short_text::capacity);
            EXPECT_EQ(s.text, full_line(s));
        }
    }
    EXPECT_EQ(long_names, 1);
}

TEST(BacktraceFixture, NoUsableDebugInformationGivesPlainLines)
{
    // Stripped without a link; linked without build ids to a debug file
    // changed since the link; linked to a debug file whose CRC matches but
    // whose build id is another, or which has none. The shared library keeps
    // its own debug information, which is not the program's.
    for (const char* name :
         {"stripped", "linked_wrong_crc", "linked_other_build", "linked_no_debug_id"}) {
        SCOPED_TRACE(name);
        const fixture_run run = run_fixture(name);
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.sites.size(), site_total);
        for (const site& s : run.sites) EXPECT_EQ(s.text, plain(s.address));
    }
}

TEST(BacktraceFixture, DamagedDebugSectionsDegrade)
{
    enum expectation { plain_lines, names_only, bounded };
    struct damaged {
        const char* name;
        expectation expected;
    };
    const damaged copies[] = {
        {"truncated_info", plain_lines}, {"truncated_aranges", bounded},
        {"oversized_info", plain_lines}, {"truncated_line", names_only},
        {"truncated_abbrev", bounded},   {"garbage_info", bounded},
        {"garbage_abbrev", bounded},     {"garbage_line", bounded},
        {"garbage_aranges", bounded},    {"garbage_str", bounded},
        {"garbage_line_str", bounded},   {"garbage_rnglists", bounded},
    };
    for (const damaged& copy : copies) {
        SCOPED_TRACE(copy.name);
        const fixture_run run = run_fixture(copy.name);
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.sites.size(), site_total);
        for (const site& s : run.sites) {
            SCOPED_TRACE(s.text);
            EXPECT_EQ(s.text.rfind(plain(s.address), 0), 0u);
            EXPECT_LE(s.text.size(), short_text::capacity);
            // Damage to the program's sections cannot name what lies in
            // another image or in no image's debug information.
            if (s.kind == "library" || s.kind == "outside" || copy.expected == plain_lines) {
                EXPECT_EQ(s.text, plain(s.address));
            } else if (copy.expected == names_only && (s.kind == "return" || s.kind == "fault")) {
                EXPECT_EQ(s.text, (plain(s.address) + "  " + s.routine).substr(0, 255));
            } else if (copy.expected == names_only && s.kind == "start_up") {
                EXPECT_EQ(s.text, plain(s.address));
            }
        }
    }
}

TEST(InProcess, AddressesWithoutDebugInformationGivePlainLines)
{
    // This test program and the C library carry no debug information.
    const auto own = reinterpret_cast<std::uintptr_t>(&plain) + 4;
    // The C library's own write: under the sanitizers the default lookup finds
    // their interceptor, which has debug information.
    void* c_library = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(c_library, nullptr);
    const auto library = reinterpret_cast<std::uintptr_t>(dlsym(c_library, "write")) + 4;
    for (std::uintptr_t address : {own, library, std::uintptr_t{0}, ~std::uintptr_t{0}})
        for (const address_kind kind : {address_kind::return_address, address_kind::fault_address})
            EXPECT_EQ(debug_backtrace_line(address, kind).view(), plain(address));
}

short_text marker_line(std::uintptr_t, address_kind)
{
    return {};
}

std::size_t open_descriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// The first line made reads this program's file, and closes it again.
TEST(InProcess, InitialisationInstallsTheMakerAndLinesKeepTheHook)
{
    const backtrace_line_maker saved = format_backtrace_line;
    initialise_debug_backtrace(reinterpret_cast<std::uintptr_t>(&plain) + 4);
    EXPECT_EQ(format_backtrace_line, &debug_backtrace_line);
    format_backtrace_line = marker_line;
    const std::size_t descriptors = open_descriptors();
    debug_backtrace_line(reinterpret_cast<std::uintptr_t>(&plain), address_kind::return_address);
    EXPECT_EQ(open_descriptors(), descriptors);
    EXPECT_EQ(format_backtrace_line, &marker_line);
    format_backtrace_line = saved;
}

} // namespace
