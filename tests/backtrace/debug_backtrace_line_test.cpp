// Source-line back-trace lines: the fixture program and its stripped, linked
// and damaged copies, run as processes; lookups in fixture files held in
// memory; and the line program, range lists and attribute forms on small
// hand-made units.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "backtrace/backtrace_line.h"
#include "backtrace/debug_backtrace_line.h"
#include "backtrace/debug_link.h"
#include "backtrace/debug_sections.h"
#include "backtrace/dwarf_line.h"
#include "backtrace/dwarf_range_lists.h"
#include "backtrace/dwarf_units.h"
#include "backtrace/elf_image.h"
#include "backtrace/source_position.h"

namespace {

const std::string fixtures = BACKTRACE_FIXTURES;
const std::string fixture_file = "backtrace_fixture.cpp";
const std::string start_up_file = "backtrace_start_up.cpp";

// One line of the fixture's output.
struct site {
    // "return", "library" (a return in the shared library), "start_up" (a
    // return in the start-up part), "line_zero", "start", "outside"
    std::string kind;
    std::string routine;
    int line = 0;
    std::uintptr_t address = 0;
    std::uint64_t file_address = 0;
    std::string text; // the back-trace line
};

struct fixture_run {
    int status = -1;
    std::vector<site> sites;
};

fixture_run run_fixture(const std::string& name)
{
    fixture_run run;
#ifdef FIXTURE_RUNNER
    const std::string runner = FIXTURE_RUNNER;
#else
    const std::string runner;
#endif
    FILE* pipe = popen((runner + fixtures + "/" + name + " sites").c_str(), "r");
    if (pipe == nullptr) return run;
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        site s;
        std::istringstream fields(line);
        std::string number, address, file_address;
        std::getline(fields, s.kind, '\t');
        std::getline(fields, s.routine, '\t');
        std::getline(fields, number, '\t');
        std::getline(fields, address, '\t');
        std::getline(fields, file_address, '\t');
        std::getline(fields, s.text);
        s.line = std::stoi(number);
        s.address = std::stoull(address, nullptr, 16);
        s.file_address = std::stoull(file_address, nullptr, 16);
        run.sites.push_back(s);
    }
    return run;
}

std::string plain(std::uintptr_t address)
{
    return std::string(plain_backtrace_line(address).view());
}

// The full line of a return site, cut at 255 characters as the maker cuts it.
std::string full_line(const site& s)
{
    const std::string line = plain(s.address) + "  " + s.routine + ",  line " +
                             std::to_string(s.line) + " of " + fixture_file;
    return line.substr(0, short_text::capacity);
}

std::vector<std::uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool file_exists(const std::string& path)
{
    return std::ifstream(path).good();
}

// Sites a healthy run records: 6 returns, 1 library, 1 start-up, 1 line 0,
// 1 start, 2 outside.
constexpr std::size_t site_total = 12;

// The site of the first kind `kind` with routine `routine`.
const site& find_site(const fixture_run& run, const std::string& kind, const std::string& routine)
{
    for (const site& s : run.sites)
        if (s.kind == kind && s.routine == routine) return s;
    throw std::runtime_error("no " + kind + " site in " + routine);
}

// Every return site of a fixture's healthy run gets its routine, line and
// file; the start, the returns into the shared library and the start-up part
// (both with debug information of their own) and the addresses outside every
// routine get plain lines.
void expect_named_sites(const std::string& name)
{
    SCOPED_TRACE(name);
    const fixture_run run = run_fixture(name);
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.sites.size(), site_total);
    for (const site& s : run.sites) {
        SCOPED_TRACE(s.text);
        if (s.kind == "return") {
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
    // found beside it or in .debug/.
    for (const char* name : {"backtrace_fixture_dwarf5", "backtrace_fixture_dwarf4",
                             "backtrace_fixture_dwarf2", "linked", "linked_subfolder"})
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
    // Stripped without a link; linked to a debug file changed since the link;
    // linked to a debug file whose CRC matches but whose build id is another.
    // The shared library keeps its own debug information, which is not the
    // program's.
    for (const char* name : {"stripped", "linked_wrong_crc", "linked_other_build"}) {
        SCOPED_TRACE(name);
        const fixture_run run = run_fixture(name);
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.sites.size(), site_total);
        for (const site& s : run.sites) EXPECT_EQ(s.text, plain(s.address));
    }
}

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

TEST(BacktraceFixture, DamagedDebugSectionsDegrade)
{
    enum expectation { plain_lines, names_only, bounded };
    struct damaged {
        const char* name;
        expectation expected;
    };
    const damaged copies[] = {
        {"truncated_info", plain_lines}, {"truncated_aranges", plain_lines},
        {"truncated_line", names_only},  {"truncated_abbrev", bounded},
        {"garbage_info", bounded},       {"garbage_abbrev", bounded},
        {"garbage_line", bounded},       {"garbage_aranges", bounded},
        {"garbage_str", bounded},        {"garbage_line_str", bounded},
        {"garbage_rnglists", bounded},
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
            } else if (copy.expected == names_only && s.kind == "return") {
                EXPECT_EQ(s.text, (plain(s.address) + "  " + s.routine).substr(0, 255));
            } else if (copy.expected == names_only && s.kind == "start_up") {
                EXPECT_EQ(s.text, plain(s.address));
            }
        }
    }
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

// A copy of a fixture file whose sections can be damaged in place.
struct elf_copy {
    std::vector<std::uint8_t> bytes;

    Elf64_Shdr header(int index) const
    {
        Elf64_Ehdr file;
        std::memcpy(&file, bytes.data(), sizeof file);
        Elf64_Shdr section;
        std::memcpy(&section, bytes.data() + file.e_shoff + index * sizeof section, sizeof section);
        return section;
    }

    // The index of the section called `name`, or -1.
    int find(const char* name) const
    {
        Elf64_Ehdr file;
        std::memcpy(&file, bytes.data(), sizeof file);
        const Elf64_Shdr names = header(file.e_shstrndx);
        for (int i = 1; i < file.e_shnum; ++i) {
            const char* n =
                reinterpret_cast<const char*>(bytes.data()) + names.sh_offset + header(i).sh_name;
            if (std::strcmp(n, name) == 0) return i;
        }
        return -1;
    }

    void set_size(int index, std::uint64_t size)
    {
        Elf64_Shdr section = header(index);
        section.sh_size = size;
        put_header(index, section);
    }

    void set_offset(int index, std::uint64_t offset)
    {
        Elf64_Shdr section = header(index);
        section.sh_offset = offset;
        put_header(index, section);
    }

    void put_header(int index, const Elf64_Shdr& section)
    {
        Elf64_Ehdr file;
        std::memcpy(&file, bytes.data(), sizeof file);
        std::memcpy(bytes.data() + file.e_shoff + index * sizeof section, &section, sizeof section);
    }
};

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
    enum expectation { nothing, names_only, ranges_lost, anything };
    struct cut {
        const char* section;
        int kept; // bytes kept; -1: all but the last, -3: a third
        expectation expected;
    };
    const cut cuts[] = {
        {".debug_info", 1, nothing},     {".debug_info", -1, nothing},
        {".debug_aranges", -1, nothing}, {".debug_abbrev", 1, nothing},
        {".debug_abbrev", -3, anything}, {".debug_line", 7, names_only},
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
            const bool named = c.expected == names_only ||
                               (c.expected == ranges_lost && s.routine != two_part_routine);
            EXPECT_EQ(found.routine, named ? s.routine : "");
            EXPECT_EQ(found.file, c.expected == ranges_lost ? fixture_file : "");
        }
    }
}

// A section whose contents end exactly at the file's end is read; one byte
// past it, it is absent. The debug link's contents moved to the end of an
// exactly sized copy, whole or less their last byte.
TEST(DamagedFile, SectionEndingAtTheFileEnd)
{
    const elf_copy original{read_file(fixtures + "/linked")};
    const int link = original.find(".gnu_debuglink");
    ASSERT_GT(link, 0);
    const Elf64_Shdr section = original.header(link);
    const auto contents = original.bytes.begin() + static_cast<long>(section.sh_offset);
    for (const std::uint64_t kept : {section.sh_size, section.sh_size - 1}) {
        SCOPED_TRACE(kept);
        elf_copy copy = original;
        copy.set_offset(link, copy.bytes.size());
        copy.bytes.insert(copy.bytes.end(), contents, contents + static_cast<long>(kept));
        const std::vector<std::uint8_t> exact(copy.bytes);
        debug_link found;
        EXPECT_EQ(read_elf_debug_link(exact, found), kept == section.sh_size);
        EXPECT_EQ(found.name, kept == section.sh_size ? "linked.debug" : "");
    }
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
        EXPECT_EQ(debug_backtrace_line(address).view(), plain(address));
}

short_text marker_line(std::uintptr_t)
{
    return {};
}

TEST(InProcess, InitialisationInstallsTheMakerAndLinesKeepTheHook)
{
    const backtrace_line_maker saved = format_backtrace_line;
    initialise_debug_backtrace(reinterpret_cast<std::uintptr_t>(&plain) + 4);
    EXPECT_EQ(format_backtrace_line, &debug_backtrace_line);
    format_backtrace_line = marker_line;
    debug_backtrace_line(reinterpret_cast<std::uintptr_t>(&plain));
    EXPECT_EQ(format_backtrace_line, &marker_line);
    format_backtrace_line = saved;
}

TEST(DebugLink, CrcIsTheIso3309Crc32)
{
    const std::string check = "123456789";
    EXPECT_EQ(debug_link_crc({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}),
              0xcbf43926u);
    EXPECT_EQ(debug_link_crc({}), 0u);
}

// The build id comes with the link: the bytes after the note's header
// (three words) and its owner "GNU" with its zero. Moved to the file's end,
// the note is read whole; its section one byte short, it gives none.
TEST(DebugLink, BuildIdFromTheNote)
{
    const elf_copy original{read_file(fixtures + "/linked")};
    const int note = original.find(".note.gnu.build-id");
    ASSERT_GT(note, 0);
    const Elf64_Shdr section = original.header(note);
    const auto contents = original.bytes.begin() + static_cast<long>(section.sh_offset);
    const std::vector<std::uint8_t> id(contents + 16,
                                       contents + static_cast<long>(section.sh_size));
    ASSERT_EQ(id.size(), 20u); // GNU ld's default, a SHA-1
    for (const std::uint64_t kept : {section.sh_size, section.sh_size - 1}) {
        SCOPED_TRACE(kept);
        elf_copy copy = original;
        copy.set_offset(note, copy.bytes.size());
        copy.bytes.insert(copy.bytes.end(), contents, contents + static_cast<long>(kept));
        copy.set_size(note, kept);
        debug_link link;
        ASSERT_TRUE(read_elf_debug_link(copy.bytes, link));
        const byte_span found = link.build_id;
        EXPECT_EQ(std::vector<std::uint8_t>(found.begin(), found.end()),
                  kept == section.sh_size ? id : std::vector<std::uint8_t>{});
    }
}

// A note of a 64-byte id gives it with the link; one of 65 bytes gives none.
TEST(DebugLink, BuildIdOf64BytesAtMost)
{
    const elf_copy original{read_file(fixtures + "/linked")};
    const int note = original.find(".note.gnu.build-id");
    ASSERT_GT(note, 0);
    for (const std::uint32_t size : {64u, 65u}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> id(size, 0xA5);
        const std::uint32_t words[3] = {4, size, 3}; // owner size, id size, NT_GNU_BUILD_ID
        elf_copy copy = original;
        copy.set_offset(note, copy.bytes.size());
        copy.set_size(note, sizeof words + 4 + size);
        const auto* header = reinterpret_cast<const std::uint8_t*>(words);
        copy.bytes.insert(copy.bytes.end(), header, header + sizeof words);
        copy.bytes.insert(copy.bytes.end(), {'G', 'N', 'U', 0});
        copy.bytes.insert(copy.bytes.end(), id.begin(), id.end());
        debug_link link;
        ASSERT_TRUE(read_elf_debug_link(copy.bytes, link));
        EXPECT_EQ(std::vector<std::uint8_t>(link.build_id.begin(), link.build_id.end()),
                  size == 64 ? id : std::vector<std::uint8_t>{});
    }
}

// A debug file's build id is the image's when it is of the same build.
TEST(DebugLink, BuildIdOfTheDebugFile)
{
    auto build_id = [](const std::string& name) {
        byte_span id;
        const std::vector<std::uint8_t> file = read_file(fixtures + "/" + name);
        const bool found = read_elf_build_id(file, id);
        EXPECT_EQ(found, !id.empty());
        return std::vector<std::uint8_t>(id.begin(), id.end());
    };
    debug_link link;
    const std::vector<std::uint8_t> image = read_file(fixtures + "/linked");
    ASSERT_TRUE(read_elf_debug_link(image, link));
    const std::vector<std::uint8_t> image_id(link.build_id.begin(), link.build_id.end());
    ASSERT_EQ(image_id.size(), 20u);
    EXPECT_EQ(build_id("linked"), image_id);
    EXPECT_EQ(build_id("linked.debug"), image_id);
    const std::vector<std::uint8_t> other = build_id("linked_other_build.debug");
    EXPECT_EQ(other.size(), 20u);
    EXPECT_NE(other, image_id);
}

TEST(DebugLink, LinkNamesTheDebugFileAndItsCrc)
{
    const std::vector<std::uint8_t> image = read_file(fixtures + "/linked");
    const std::vector<std::uint8_t> debug_file = read_file(fixtures + "/linked.debug");
    debug_link link;
    ASSERT_TRUE(read_elf_debug_link(image, link));
    EXPECT_EQ(link.name, "linked.debug");
    EXPECT_EQ(link.crc, debug_link_crc(debug_file));
    debug_sections sections;
    EXPECT_TRUE(read_elf_debug_sections(image, sections));
    EXPECT_FALSE(sections.complete());
    EXPECT_TRUE(read_elf_debug_sections(debug_file, sections) && sections.complete());
}

// Little-endian bytes for hand-made DWARF.
struct byte_writer {
    std::vector<std::uint8_t> bytes;

    byte_writer& u8(std::uint64_t v)
    {
        bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    byte_writer& fixed(std::uint64_t v, int size)
    {
        for (int i = 0; i < size; ++i) u8(v >> (8 * i));
        return *this;
    }
    byte_writer& u16(std::uint64_t v) { return fixed(v, 2); }
    byte_writer& u32(std::uint64_t v) { return fixed(v, 4); }
    byte_writer& u64(std::uint64_t v) { return fixed(v, 8); }
    byte_writer& uleb(std::uint64_t v)
    {
        do {
            u8((v & 0x7f) | (v > 0x7f ? 0x80 : 0));
            v >>= 7;
        } while (v != 0);
        return *this;
    }
    byte_writer& sleb(std::int64_t v)
    {
        for (bool more = true; more;) {
            const std::uint8_t low = v & 0x7f;
            v >>= 7;
            more = !((v == 0 && (low & 0x40) == 0) || (v == -1 && (low & 0x40) != 0));
            u8(low | (more ? 0x80 : 0));
        }
        return *this;
    }
    byte_writer& text(const char* s)
    {
        bytes.insert(bytes.end(), s, s + std::strlen(s) + 1);
        return *this;
    }
    byte_writer& append(const byte_writer& other)
    {
        bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
        return *this;
    }
    // `body` preceded by its 32-bit length.
    byte_writer& unit(const byte_writer& body) { return u32(body.bytes.size()).append(body); }
};

// A DWARF 4 line table with two sequences:
//   0x1000 line 10 of dir/first.c, 0x1010 line 20 of second.c, end 0x1020;
//   0x2000 line 30, 0x2000 line 31, 0x2004 line 33 (a special opcode), end 0x2008.
std::vector<std::uint8_t> hand_made_line_table()
{
    byte_writer header;
    header.u8(1).u8(1).u8(1).u8(-5).u8(14).u8(13); // minimum length .. opcode base
    for (int operands : {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1}) header.u8(operands);
    header.u8(0); // no include directories
    header.text("dir/first.c").uleb(0).uleb(0).uleb(0);
    header.text("second.c").uleb(0).uleb(0).uleb(0);
    header.u8(0);

    byte_writer program;
    auto set_address = [&](std::uint64_t a) { program.u8(0).uleb(9).u8(2).u64(a); };
    auto end_sequence = [&] { program.u8(0).uleb(1).u8(1); };
    set_address(0x1000);
    program.u8(3).sleb(9).u8(1);             // line 10, copy
    program.u8(2).uleb(0x10).u8(3).sleb(10); // 0x1010, line 20
    program.u8(4).uleb(2).u8(1);             // file 2, copy
    program.u8(2).uleb(0x10);                // 0x1020
    end_sequence();
    set_address(0x2000);
    program.u8(3).sleb(29).u8(1).u8(3).sleb(1).u8(1); // line 30, line 31 at the same address
    program.u8(13 + (2 + 5) + 14 * 4);                // special: address + 4, line + 2
    program.u8(2).uleb(4);
    end_sequence();

    byte_writer body;
    body.u16(4).u32(header.bytes.size()).append(header).append(program);
    return byte_writer().unit(body).bytes;
}

TEST(LineProgram, RowStrictlyBelowWithinItsSequence)
{
    const std::vector<std::uint8_t> line_section = hand_made_line_table();
    debug_sections sections;
    sections.line = line_section;
    dwarf_unit unit;
    unit.line_offset = 0;
    struct lookup {
        std::uint64_t address;
        std::uint64_t line; // 0: no row
        const char* file;
    };
    const lookup cases[] = {
        {0x0fff, 0, ""},          {0x1000, 0, ""},          // before and at the first row
        {0x1001, 10, "first.c"},  {0x1010, 10, "first.c"},  // a return address at a new row
        {0x1011, 20, "second.c"}, {0x1020, 20, "second.c"}, // the end address: last row
        {0x1021, 0, ""},          {0x2001, 31, "first.c"},  // the last of rows at one address
        {0x2004, 31, "first.c"},  {0x2005, 33, "first.c"},
        {0x2008, 33, "first.c"},  {0x2009, 0, ""},
    };
    for (const lookup& c : cases) {
        SCOPED_TRACE(c.address);
        const line_position found = find_line(sections, unit, c.address);
        EXPECT_EQ(found.found, c.line != 0);
        EXPECT_EQ(found.line, c.line);
        EXPECT_EQ(found.file, c.file);
    }
}

// A DWARF 5 unit in the indexed forms (strx1, addrx1, rnglistx), with
// implicit_const, data16 and indirect values to pass, an abbreviation code
// too high for a direct index, a definition named through its declaration,
// and an entry of an unknown form.
struct hand_made_unit {
    byte_writer info, abbrev, str, line_str, str_offsets, addr, rnglists;
    debug_sections sections() const
    {
        debug_sections s;
        s.info = info.bytes;
        s.abbrev = abbrev.bytes;
        s.str = str.bytes;
        s.line_str = line_str.bytes;
        s.str_offsets = str_offsets.bytes;
        s.addr = addr.bytes;
        s.rnglists = rnglists.bytes;
        return s;
    }
};

hand_made_unit make_unit()
{
    hand_made_unit u;
    u.str.text("PREMIER");
    u.line_str.text("DEUXIEME");
    u.str_offsets.unit(byte_writer().u16(5).u16(0).u32(0));    // base 8: string 0 at offset 0
    u.addr.unit(byte_writer().u16(5).u8(8).u8(0).u64(0x1000)); // base 8: address 0
    // Base 12; list 0 at base + 4: [0x2000, 0x2010) and [0x3000, 0x3010).
    byte_writer lists;
    lists.u16(5).u8(8).u8(0).u32(1);    // version, address size, no segments, one offset
    lists.u32(4);                       // list 0
    lists.u8(7).u64(0x2000).uleb(0x10); // start_length
    lists.u8(5).u64(0x3000);            // base_address
    lists.u8(4).uleb(0).uleb(0x10);     // offset_pair
    lists.u8(0);                        // end_of_list
    u.rnglists.unit(lists);

    u.abbrev.uleb(1).uleb(0x11).u8(1); // compile unit
    u.abbrev.uleb(0x72).uleb(0x17).uleb(0x73).uleb(0x17).uleb(0x74).uleb(0x17).uleb(0).uleb(0);
    u.abbrev.uleb(2000).uleb(0x2e).u8(0);    // subprogram: indexed name and address, a high code
    u.abbrev.uleb(0x3a).uleb(0x21).sleb(-3); // decl_file, implicit_const
    u.abbrev.uleb(0x1c).uleb(0x1e);          // const_value, data16
    u.abbrev.uleb(0x49).uleb(0x16);          // type, indirect
    u.abbrev.uleb(0x03).uleb(0x25).uleb(0x11).uleb(0x29).uleb(0x12).uleb(0x06).uleb(0).uleb(0);
    u.abbrev.uleb(3).uleb(0x2e).u8(0); // declaration, named by a line string
    u.abbrev.uleb(0x03).uleb(0x1f).uleb(0x3c).uleb(0x19).uleb(0).uleb(0);
    u.abbrev.uleb(4).uleb(0x2e).u8(0); // definition: ranges and the declaration it completes
    u.abbrev.uleb(0x55).uleb(0x23).uleb(0x47).uleb(0x13).uleb(0).uleb(0);
    u.abbrev.uleb(5).uleb(0x2e).u8(0); // an unknown form
    u.abbrev.uleb(0x03).uleb(0x7f).uleb(0).uleb(0);
    u.abbrev.uleb(0);

    byte_writer entries;
    entries.uleb(1).u32(8).u32(8).u32(12);
    entries.uleb(2000);
    for (int i = 0; i < 16; ++i) entries.u8(0xee); // data16
    entries.uleb(0x0b).u8(0x42);                   // indirect: data1
    entries.u8(0).u8(0).u32(0x100);                // name 0, address 0, size
    const std::uint64_t declaration = 12 + entries.bytes.size();
    entries.uleb(3).u32(0);
    entries.uleb(4).uleb(0).u32(declaration);
    entries.uleb(5).u8(0x99);
    entries.uleb(2000);
    for (int i = 0; i < 16; ++i) entries.u8(0);
    entries.uleb(0x0b).u8(0).u8(0).u8(0).u32(0x5000); // unreachable past the unknown form
    entries.uleb(0);
    byte_writer body;
    body.u16(5).u8(1).u8(8).u32(0).append(entries); // version, compile unit, address size, abbrevs
    u.info.unit(body);
    return u;
}

TEST(UnitEntries, SubprogramStrictlyHoldingTheAddressInEveryForm)
{
    const hand_made_unit made = make_unit();
    const debug_sections sections = made.sections();
    dwarf_unit unit;
    ASSERT_TRUE(read_unit(sections, 0, unit));
    struct lookup {
        std::uint64_t address;
        const char* routine;
    };
    const lookup cases[] = {
        {0x1001, "PREMIER"},  {0x10ff, "PREMIER"},   {0x1000, ""}, {0x1100, ""}, // strict bounds
        {0x2008, "DEUXIEME"}, {0x3001, "DEUXIEME"},  {0x2010, ""}, {0x3010, ""},
        {0x2fff, ""},         {0x1050 + 0x4000, ""}, // only past the entry of unknown form
    };
    for (const lookup& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(find_routine_name(sections, unit, c.address), c.routine);
    }
}

// Range lists of both versions, each entry kind: a DWARF 5 list reached by its
// index and by its offset, and a DWARF 2 to 4 list with a base-address entry
// in 8-byte and 4-byte addresses.
TEST(RangeLists, EveryEntryKindHoldsItsRangeStrictly)
{
    struct lookup {
        std::uint64_t address;
        bool held;
    };
    byte_writer addr, rnglists;
    addr.unit(byte_writer().u16(5).u8(8).u8(0).u64(0x4000).u64(0x4010).u64(0x5000).u64(0x6000));
    byte_writer lists;
    lists.u16(5).u8(8).u8(0).u32(1).u32(4);              // one offset: list 0 at base 12 + 4
    lists.u8(4).uleb(0).uleb(4);                         // offset_pair from the unit's base: 0x3000
    lists.u8(2).uleb(0).uleb(1);                         // startx_endx
    lists.u8(3).uleb(2).uleb(0x10);                      // startx_length
    lists.u8(1).uleb(3).u8(4).uleb(0).uleb(8);           // base_addressx 0x6000, offset_pair
    lists.u8(6).u64(0x7000).u64(0x7010);                 // start_end
    lists.u8(5).u64(0x8000).u8(4).uleb(0x10).uleb(0x20); // base_address, offset_pair
    lists.u8(7).u64(0x9000).uleb(4);                     // start_length
    lists.u8(0).u8(6).u64(0xa000).u64(0xa010);           // end_of_list, then unread
    rnglists.unit(lists);
    debug_sections sections;
    sections.addr = addr.bytes;
    sections.rnglists = rnglists.bytes;
    dwarf_unit unit;
    unit.form.version = 5;
    unit.form.address_size = 8;
    unit.base_address = 0x3000;
    unit.addr_base = 8;
    unit.rnglists_base = 12;
    const lookup dwarf5[] = {
        {0x3000, false}, {0x3001, true},  {0x3004, false}, {0x4001, true},  {0x4010, false},
        {0x500f, true},  {0x5010, false}, {0x6007, true},  {0x6008, false}, {0x7001, true},
        {0x8010, false}, {0x801f, true},  {0x9003, true},  {0x9004, false}, {0xa001, false},
    };
    for (const attribute_value ranges : {attribute_value{value_class::range_list_index, 0, {}},
                                         attribute_value{value_class::section_offset, 16, {}}}) {
        for (const lookup& c : dwarf5) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(ranges.kind) << " " << c.address);
            EXPECT_EQ(range_list_holds(sections, unit, ranges, c.address), c.held);
        }
    }
    // Without the .debug_addr base an indexed entry ends the list.
    unit.addr_base = no_offset;
    EXPECT_TRUE(range_list_holds(sections, unit, {value_class::section_offset, 16, {}}, 0x3001));
    EXPECT_FALSE(range_list_holds(sections, unit, {value_class::section_offset, 16, {}}, 0x7001));

    const lookup dwarf4[] = {
        {0x1010, false}, {0x1011, true},  {0x1020, false}, {0x0011, false},
        {0x5001, true},  {0x5008, false}, {0x5101, false}, // past the end entry
    };
    for (const int size : {8, 4}) {
        const std::uint64_t base_entry = size == 8 ? ~std::uint64_t{0} : 0xffffffff;
        byte_writer ranges;
        ranges.fixed(0x10, size).fixed(0x20, size);         // from the unit's base: 0x1000
        ranges.fixed(base_entry, size).fixed(0x5000, size); // a new base
        ranges.fixed(0, size).fixed(8, size);               // from it
        ranges.fixed(0, size).fixed(0, size);               // the end
        ranges.fixed(0x100, size).fixed(0x200, size);       // unread
        debug_sections old_sections;
        old_sections.ranges = ranges.bytes;
        dwarf_unit old_unit;
        old_unit.form.version = 4;
        old_unit.form.address_size = static_cast<std::uint8_t>(size);
        old_unit.base_address = 0x1000;
        for (const lookup& c : dwarf4) {
            SCOPED_TRACE(testing::Message() << size << " " << c.address);
            EXPECT_EQ(
                range_list_holds(old_sections, old_unit, {value_class::constant, 0, {}}, c.address),
                c.held);
        }
    }
}

} // namespace
