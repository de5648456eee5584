// Lookups of source positions in fixture files held in memory: whole, and
// with debug sections cut short or damaged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <elf.h>
#include <string>
#include <string_view>
#include <vector>

#include "backtrace/fixture_runs.h"
#include "backtrace/source_position.h"

namespace {

using namespace backtrace_test;

TEST(BacktraceFixture, StartUpPartWithDebugInformationGivesPlainLines)
{
    const fixture_run run = run_fixture("backtrace_fixture_dwarf5");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.sites.size(), site_total);
    const site& start_up = find_site(run, "start_up", "start_main_routine");
    EXPECT_EQ(start_up.text, plain(start_up.address));
    // Its debug information is in the file: the lookup confined to its own
    // unit finds it; confined to the main routine's unit, nothing.
    const std::vector<std::uint8_t> file = read_file(fixtures + "/backtrace_fixture_dwarf5");
    const std::uint64_t main_address = find_site(run, "return", "main").file_address;
    const source_position own =
        find_source_position_in_file(file, start_up.file_address, start_up.file_address);
    EXPECT_EQ(own.routine, start_up.routine);
    EXPECT_EQ(own.file, start_up_file);
    EXPECT_EQ(own.line, static_cast<std::uint64_t>(start_up.line));
    const source_position found =
        find_source_position_in_file(file, start_up.file_address, main_address);
    EXPECT_EQ(found.routine, "");
    EXPECT_EQ(found.file, "");
}

TEST(BacktraceFixture, FileHeldInMemoryGivesTheSameAnswers)
{
    const fixture_run run = run_fixture("backtrace_fixture_dwarf4");
    ASSERT_EQ(run.status, 0);
    const std::vector<std::uint8_t> file = read_file(fixtures + "/backtrace_fixture_dwarf4");
    const std::uint64_t main_address = find_site(run, "return", "main").file_address;
    for (const site& s : run.sites) {
        if (s.kind != "return") continue;
        const source_position found =
            find_source_position_in_file(file, s.file_address, main_address);
        EXPECT_EQ(found.routine, s.routine);
        EXPECT_EQ(found.file, fixture_file);
        EXPECT_EQ(found.line, static_cast<std::uint64_t>(s.line));
    }
    // The file's own addresses, not the run's: a run-time address finds nothing.
    EXPECT_TRUE(find_source_position_in_file(file, run.sites.front().address, main_address)
                    .routine.empty());
}

// True when `text` is empty or lies inside `file`: a found text never points elsewhere.
bool inside(std::string_view text, const std::vector<std::uint8_t>& file)
{
    const auto* begin = reinterpret_cast<const char*>(file.data());
    return text.empty() ||
           (text.data() >= begin && text.data() + text.size() <= begin + file.size());
}

TEST(DamagedFile, CutSectionsLeaveWhatTheOthersGive)
{
    // GCC for x86-64 splits DIVISER's call of ABANDONNER off into a cold
    // part; GCC for aarch64 keeps it whole, and clang splits no routine
    // without a profile.
#if defined(__clang__) || defined(__aarch64__)
    const std::string two_part_routine;
#else
    const std::string two_part_routine = "DIVISER";
#endif
    const fixture_run run = run_fixture("backtrace_fixture_dwarf5");
    ASSERT_EQ(run.status, 0);
    const elf_copy original{read_file(fixtures + "/backtrace_fixture_dwarf5")};
    const std::uint64_t main_address = find_site(run, "return", "main").file_address;
    // ranges_lost: every line, and the names of all routines but the one in two parts.
    // whole: every name and line, as from the whole file (a .debug_aranges
    // that gives no unit leaves the units' own ranges to find them).
    enum expectation { nothing, names_only, ranges_lost, whole, anything };
    struct cut {
        const char* section;
        int kept; // bytes kept; -1: all but the last, -3: a third
        expectation expected;
    };
    const cut cuts[] = {
        {".debug_info", 1, nothing},     {".debug_info", -1, nothing},
        {".debug_aranges", -1, whole},   {".debug_aranges", 0, whole},
        {".debug_abbrev", 1, nothing},   {".debug_abbrev", -3, anything},
        {".debug_line", 0, nothing},     {".debug_line", 7, names_only},
        {".debug_line", -1, names_only}, {".debug_line_str", 1, names_only},
        {".debug_str", -3, anything},    {".debug_rnglists", 1, ranges_lost},
    };
    for (const cut& c : cuts) {
        const int index = original.find(c.section);
        ASSERT_GT(index, 0) << c.section;
        const std::uint64_t size = original.header(index).sh_size;
        const std::uint64_t kept = c.kept == -1 ? size - 1 : c.kept == -3 ? size / 3 : c.kept;
        SCOPED_TRACE(std::string(c.section) + " cut to " + std::to_string(kept));
        elf_copy copy = original;
        copy.set_size(index, kept);
        for (const site& s : run.sites) {
            if (s.kind != "return") continue;
            const source_position found =
                find_source_position_in_file(copy.bytes, s.file_address, main_address);
            EXPECT_TRUE(inside(found.routine, copy.bytes) && inside(found.file, copy.bytes));
            if (c.expected == anything) continue;
            const bool named = c.expected == names_only || c.expected == whole ||
                               (c.expected == ranges_lost && s.routine != two_part_routine);
            const bool lined = c.expected == ranges_lost || c.expected == whole;
            EXPECT_EQ(found.routine, named ? s.routine : "");
            EXPECT_EQ(found.file, lined ? fixture_file : "");
        }
    }
}

// The first byte of each range of code (in .text; clang lists variables too)
// that .debug_aranges gives the program's unit (the set whose ranges have
// lines): as a fault's address it lies in that unit, on a line, and in the
// routine that starts there if the unit names one (the sanitizers' own
// constructors have none); as a return address, in no routine. Ranges that
// touch must not stand in for the rule.
TEST(DamagedFile, FaultAtTheFirstByteOfAUnitsRange)
{
    const fixture_run run = run_fixture("backtrace_fixture_dwarf5");
    ASSERT_EQ(run.status, 0);
    const elf_copy file{read_file(fixtures + "/backtrace_fixture_dwarf5")};
    const std::uint64_t main_address = find_site(run, "return", "main").file_address;
    const Elf64_Shdr aranges = file.header(file.find(".debug_aranges"));
    const Elf64_Shdr text = file.header(file.find(".text"));
    int program_sets = 0, named = 0;
    // Sets of 8-byte addresses: a 16-byte header, then (start, length) pairs
    // up to a pair of zeros.
    for (std::uint64_t set = aranges.sh_offset; set < aranges.sh_offset + aranges.sh_size;) {
        std::uint32_t length = 0;
        std::memcpy(&length, file.bytes.data() + set, 4);
        int ranges = 0, on_a_line = 0;
        for (std::uint64_t tuple = set + 16; tuple + 16 <= set + 4 + length; tuple += 16) {
            std::uint64_t start = 0;
            std::memcpy(&start, file.bytes.data() + tuple, 8);
            if (start == 0) break;
            if (start < text.sh_addr || start >= text.sh_addr + text.sh_size) continue;
            ++ranges;
            SCOPED_TRACE(testing::Message() << std::hex << start);
            const source_position fault = find_source_position_in_file(
                file.bytes, start, main_address, address_kind::fault_address);
            EXPECT_EQ(find_source_position_in_file(file.bytes, start, main_address).routine, "");
            if (fault.file.empty()) continue;
            ++on_a_line;
            EXPECT_EQ(fault.file, fixture_file);
            EXPECT_NE(fault.line, 0u);
            if (!fault.routine.empty()) ++named;
        }
        EXPECT_TRUE(on_a_line == 0 || on_a_line == ranges) << on_a_line << " of " << ranges;
        if (on_a_line > 1) ++program_sets;
        set += 4 + length;
    }
    EXPECT_EQ(program_sets, 1);
    EXPECT_GT(named, 1);
}

TEST(DamagedFile, GarbageInDebugSectionsIsReadSafely)
{
    const fixture_run run = run_fixture("backtrace_fixture_dwarf5");
    ASSERT_EQ(run.status, 0);
    const elf_copy original{read_file(fixtures + "/backtrace_fixture_dwarf5")};
    const std::uint64_t main_address = find_site(run, "return", "main").file_address;
    std::uint64_t state = 12345;
    auto next_random = [&] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(state >> 33);
    };
    for (const char* name : {".debug_info", ".debug_abbrev", ".debug_line", ".debug_aranges",
                             ".debug_rnglists", ".debug_line_str"}) {
        const Elf64_Shdr section = original.header(original.find(name));
        for (int round = 0; round < 60; ++round) {
            elf_copy copy = original;
            // A few bytes changed anywhere in the section, as damage on disk would.
            for (int k = 0; k < 1 + round % 4; ++k)
                copy.bytes[section.sh_offset + next_random() % section.sh_size] =
                    static_cast<std::uint8_t>(next_random());
            for (const site& s : run.sites) {
                const source_position found =
                    find_source_position_in_file(copy.bytes, s.file_address, main_address);
                ASSERT_TRUE(inside(found.routine, copy.bytes) && inside(found.file, copy.bytes))
                    << name << " round " << round;
            }
        }
    }
}

} // namespace
