// The PE/COFF image reader: a small MinGW-w64 program read from memory (its
// sections, image base, routines, lines and debug link), damaged copies of
// its headers, and the places where a linked debug file is looked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "backtrace/debug_link.h"
#include "backtrace/debug_sections.h"
#include "backtrace/fixture_runs.h"
#include "backtrace/image_sections.h"
#include "backtrace/pe_image.h"
#include "backtrace/source_position.h"

namespace {

using backtrace_test::read_file;

const std::string pe_fixtures = PE_FIXTURES;
constexpr std::uint64_t fixture_image_base = 0x180000000; // as the fixture is linked
const char* const routines[] = {"SOMMER", "AFFICHER", "main"};

#define SKIP_WITHOUT_MINGW()                                                                       \
    do {                                                                                           \
        if (pe_fixtures.empty()) {                                                                 \
            GTEST_SKIP() << "the MinGW-w64 cross tools are not installed "                         \
                            "(scripts/setup.sh --mingw)";                                          \
        }                                                                                          \
    } while (false)

// Where a routine of the fixture starts (from nm) and the line that defines it.
struct routine_site {
    std::uint64_t start = 0;
    std::uint64_t line = 0;
};

std::map<std::string, routine_site> fixture_routines(const std::string& symbols_file)
{
    std::map<std::string, routine_site> found;
    // Lines of nm: an address (absent for undefined symbols), a kind, a name.
    std::ifstream listing(symbols_file);
    for (std::string line; std::getline(listing, line);) {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name && kind == "T")
            found[name].start = std::stoull(address, nullptr, 16);
    }
    std::ifstream source(PE_FIXTURE_SOURCE);
    std::uint64_t number = 0;
    for (std::string line; std::getline(source, line);) {
        ++number;
        for (const char* routine : routines) {
            const std::string definition = std::string(" ") + routine + "(";
            if (found[routine].line == 0 && line.find(definition) != std::string::npos &&
                line.find('{') != std::string::npos)
                found[routine].line = number;
        }
    }
    return found;
}

TEST(PeImage, RoutinesGetNameLineAndFile)
{
    SKIP_WITHOUT_MINGW();
    for (const char* version : {"dwarf5", "dwarf4"}) {
        SCOPED_TRACE(version);
        const std::vector<std::uint8_t> file = read_file(pe_fixtures + "/" + version + ".exe");
        debug_sections sections;
        std::uint64_t image_base = 0;
        ASSERT_TRUE(read_pe_debug_sections(file, sections, image_base));
        EXPECT_TRUE(sections.complete());
        EXPECT_EQ(image_base, fixture_image_base);
        const auto sites = fixture_routines(pe_fixtures + "/" + version + ".symbols");
        const std::uint64_t main_address = sites.at("main").start + 1;
        for (const char* routine : routines) {
            SCOPED_TRACE(routine);
            const routine_site site = sites.at(routine);
            ASSERT_GT(site.start, image_base);
            ASSERT_GT(site.line, 0u);
            // Just past the start: the row of the routine's first address.
            const source_position found =
                find_source_position_in_file(file, site.start + 1, main_address);
            EXPECT_EQ(found.routine, routine);
            EXPECT_EQ(found.line, site.line);
            EXPECT_EQ(found.file, "pe_fixture.cpp");
            // The start itself lies in no routine (start < address < end).
            EXPECT_EQ(find_source_position_in_file(file, site.start, main_address).routine, "");
            // Addresses are virtual addresses: without the image base nothing is found.
            EXPECT_EQ(find_source_position_in_file(file, site.start + 1 - image_base, main_address)
                          .routine,
                      "");
        }
    }
}

TEST(PeImage, StartUpCodeWithDebugInformationGivesNoPosition)
{
    SKIP_WITHOUT_MINGW();
    // MinGW-w64 links its start-up objects, with their debug information,
    // into every program: mainCRTStartup is theirs.
    const std::vector<std::uint8_t> file = read_file(pe_fixtures + "/dwarf5.exe");
    const auto sites = fixture_routines(pe_fixtures + "/dwarf5.symbols");
    const std::uint64_t start_up = sites.at("mainCRTStartup").start + 1;
    EXPECT_EQ(find_source_position_in_file(file, start_up, start_up).routine, "mainCRTStartup")
        << "the start-up objects carry debug information";
    const source_position found =
        find_source_position_in_file(file, start_up, sites.at("main").start + 1);
    EXPECT_EQ(found.routine, "");
    EXPECT_EQ(found.file, "");
}

TEST(PeImage, DebugLinkNamesTheDebugFileAndItsCrc)
{
    SKIP_WITHOUT_MINGW();
    const std::vector<std::uint8_t> image = read_file(pe_fixtures + "/linked.exe");
    const std::vector<std::uint8_t> debug_file = read_file(pe_fixtures + "/linked.debug");
    debug_link link;
    ASSERT_TRUE(read_pe_debug_link(image, link));
    EXPECT_EQ(link.name, "linked.debug");
    EXPECT_EQ(link.crc, debug_link_crc(debug_file));
    debug_sections sections;
    std::uint64_t image_base = 0;
    EXPECT_TRUE(read_pe_debug_sections(image, sections, image_base));
    EXPECT_FALSE(sections.complete());
    EXPECT_EQ(image_base, fixture_image_base);
    // The debug file keeps the sections and the addresses of the image.
    EXPECT_TRUE(read_pe_debug_sections(debug_file, sections, image_base) && sections.complete());
    const auto sites = fixture_routines(pe_fixtures + "/dwarf5.symbols");
    const std::uint64_t main_address = sites.at("main").start + 1;
    EXPECT_EQ(find_source_position_in_file(debug_file, sites.at("SOMMER").start + 1, main_address)
                  .routine,
              "SOMMER");
    // An image with its debug information has no link; one without aranges
    // finds the routine through its units' own ranges.
    const std::vector<std::uint8_t> no_aranges = read_file(pe_fixtures + "/no_aranges.exe");
    EXPECT_FALSE(read_pe_debug_link(no_aranges, link));
    EXPECT_EQ(find_source_position_in_file(no_aranges, sites.at("SOMMER").start + 1, main_address)
                  .routine,
              "SOMMER");
}

TEST(PeImage, FormatIsChosenByTheFirstBytes)
{
    SKIP_WITHOUT_MINGW();
    const std::vector<std::uint8_t> pe = read_file(pe_fixtures + "/dwarf5.exe");
    const std::vector<std::uint8_t> elf =
        read_file(std::string(BACKTRACE_FIXTURES) + "/backtrace_fixture_dwarf5");
    const std::vector<std::uint8_t> linked = read_file(pe_fixtures + "/linked.exe");
    debug_sections sections;
    std::uint64_t file_base = 1;
    ASSERT_TRUE(read_image_debug_sections(pe, sections, file_base));
    EXPECT_TRUE(sections.complete());
    EXPECT_EQ(file_base, fixture_image_base);
    ASSERT_TRUE(read_image_debug_sections(elf, sections, file_base));
    EXPECT_TRUE(sections.complete());
    EXPECT_EQ(file_base, 0u);
    debug_link link;
    EXPECT_TRUE(read_image_debug_link(linked, link));
    EXPECT_EQ(link.name, "linked.debug");
    EXPECT_FALSE(read_image_debug_sections({}, sections, file_base));
}

// The fixture's headers, located for damage in place (offsets of the format).
struct pe_copy {
    std::vector<std::uint8_t> bytes;

    std::uint32_t u32(std::size_t at) const
    {
        std::uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    std::uint16_t u16(std::size_t at) const
    {
        std::uint16_t v;
        std::memcpy(&v, bytes.data() + at, 2);
        return v;
    }
    void put32(std::size_t at, std::uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    void put16(std::size_t at, std::uint16_t v) { std::memcpy(bytes.data() + at, &v, 2); }

    std::size_t coff() const { return u32(0x3c) + 4; }
    std::size_t section_table() const { return coff() + 20 + u16(coff() + 16); }
    std::size_t string_table() const { return u32(coff() + 8) + u32(coff() + 12) * 18; }
    // The section header whose name is `name`, short or long.
    std::size_t section(const std::string& name) const
    {
        for (std::size_t i = 0; i < u16(coff() + 2); ++i) {
            const std::size_t entry = section_table() + 40 * i;
            std::string field(reinterpret_cast<const char*>(bytes.data() + entry), 8);
            field = field.c_str();
            if (field[0] == '/')
                field = reinterpret_cast<const char*>(bytes.data()) + string_table() +
                        std::stoul(field.substr(1));
            if (field == name) return entry;
        }
        return 0;
    }
};

// True when `text` is empty or lies inside `file`: a found text never points elsewhere.
bool inside(std::string_view text, const std::vector<std::uint8_t>& file)
{
    const auto* begin = reinterpret_cast<const char*>(file.data());
    return text.empty() ||
           (text.data() >= begin && text.data() + text.size() <= begin + file.size());
}

// The long name of the section whose header is at `header` written again at
// offset 4000 of the string table, whose size is then `size`.
void move_name_past_the_table(pe_copy& copy, std::size_t header, std::uint32_t size)
{
    const std::size_t table = copy.string_table();
    const std::string name =
        reinterpret_cast<const char*>(copy.bytes.data()) + table +
        std::stoul(
            std::string(copy.bytes.begin() + header + 1, copy.bytes.begin() + header + 8).c_str());
    ASSERT_LT(4000 + name.size(), copy.u32(table));
    std::memcpy(&copy.bytes[table + 4000], name.c_str(), name.size() + 1);
    std::memcpy(&copy.bytes[header], "/4000\0\0\0", 8);
    copy.put32(table, size);
}

TEST(PeImage, DamagedHeadersGiveNoPosition)
{
    SKIP_WITHOUT_MINGW();
    const pe_copy original{read_file(pe_fixtures + "/dwarf5.exe")};
    const auto sites = fixture_routines(pe_fixtures + "/dwarf5.symbols");
    const std::uint64_t address = sites.at("SOMMER").start;
    const std::uint64_t main_address = sites.at("main").start + 1;
    ASSERT_EQ(find_source_position_in_file(original.bytes, address + 1, main_address).routine,
              "SOMMER");
    const std::size_t info = original.section(".debug_info");
    ASSERT_NE(info, 0u);
    struct damage {
        const char* what;
        void (*apply)(pe_copy& copy, std::size_t info);
    };
    const damage damages[] = {
        {"no MZ", [](pe_copy& c, std::size_t) { c.bytes[1] = 'X'; }},
        {"PE header beyond the file", [](pe_copy& c, std::size_t) { c.put32(0x3c, 0xfffffff0); }},
        {"no PE signature", [](pe_copy& c, std::size_t) { c.bytes[c.coff() - 3] = 'F'; }},
        {"PE32 optional header", [](pe_copy& c, std::size_t) { c.put16(c.coff() + 20, 0x10b); }},
        {"optional header cut short", [](pe_copy& c, std::size_t) { c.put16(c.coff() + 16, 8); }},
        {"optional header past the file",
         [](pe_copy& c, std::size_t) { c.put16(c.coff() + 16, 0xffff); }},
        {"section table past the file",
         [](pe_copy& c, std::size_t) { c.put16(c.coff() + 2, 0xffff); }},
        {"no symbol table", [](pe_copy& c, std::size_t) { c.put32(c.coff() + 8, 0); }},
        {"string table past the file",
         [](pe_copy& c, std::size_t) { c.put32(c.coff() + 12, 0x7fffffff); }},
        {"string table size past the file",
         [](pe_copy& c, std::size_t) { c.put32(c.string_table(), 0xffffffff); }},
        {"long name past the string table",
         [](pe_copy& c, std::size_t at) { std::memcpy(&c.bytes[at], "/9999999", 8); }},
        // The name moved to offset 4000 of the string table, which ends
        // before its zero, or before the name.
        {"long name without its zero in the string table",
         [](pe_copy& c, std::size_t at) { move_name_past_the_table(c, at, 4000 + 11); }},
        {"long name beyond the string table's size",
         [](pe_copy& c, std::size_t at) { move_name_past_the_table(c, at, 3000); }},
        {"long name not decimal", [](pe_copy& c, std::size_t at) { c.bytes[at + 1] = 'x'; }},
        {"long name into the size field",
         [](pe_copy& c, std::size_t at) { std::memcpy(&c.bytes[at], "/2\0\0\0\0\0\0", 8); }},
        {"contents past the file",
         [](pe_copy& c, std::size_t at) { c.put32(at + 20, 0xfffffe00); }},
        {"size past the file",
         [](pe_copy& c, std::size_t at) {
             c.put32(at + 8, 0xfffffff0);
             c.put32(at + 16, 0xfffffff0);
         }},
    };
    for (const damage& d : damages) {
        SCOPED_TRACE(d.what);
        pe_copy copy = original;
        d.apply(copy, info);
        debug_sections sections;
        std::uint64_t image_base = 0;
        if (read_pe_debug_sections(copy.bytes, sections, image_base)) {
            EXPECT_TRUE(sections.info.empty());
        }
        const source_position found =
            find_source_position_in_file(copy.bytes, address + 1, main_address);
        EXPECT_EQ(found.routine, "");
        EXPECT_EQ(found.file, "");
    }
}

// A section whose contents end exactly at the file's end is read; one byte
// past it, its contents are empty. The debug link's contents moved to the
// end of an exactly sized copy, whole or less their last byte.
TEST(PeImage, ContentsEndingAtTheFileEnd)
{
    SKIP_WITHOUT_MINGW();
    const pe_copy original{read_file(pe_fixtures + "/linked.exe")};
    const std::size_t at = original.section(".gnu_debuglink");
    ASSERT_NE(at, 0u);
    const std::uint32_t virtual_size = original.u32(at + 8);
    const std::uint32_t raw_size = original.u32(at + 16);
    const std::uint32_t size =
        virtual_size != 0 && virtual_size < raw_size ? virtual_size : raw_size;
    const auto contents = original.bytes.begin() + original.u32(at + 20);
    for (const std::uint32_t kept : {size, size - 1}) {
        SCOPED_TRACE(kept);
        pe_copy copy = original;
        copy.put32(at + 8, size);
        copy.put32(at + 16, size);
        copy.put32(at + 20, static_cast<std::uint32_t>(copy.bytes.size()));
        copy.bytes.insert(copy.bytes.end(), contents, contents + kept);
        const std::vector<std::uint8_t> exact(copy.bytes);
        debug_link link;
        EXPECT_EQ(read_pe_debug_link(exact, link), kept == size);
        EXPECT_EQ(link.name, kept == size ? "linked.debug" : "");
    }
}

// The fixture's build id as its CodeView record holds it: the first 16 bytes
// given to the linker as a GUID, whose first three fields are stored
// little-endian, then the age, 1.
const std::vector<std::uint8_t> fixture_build_id = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77,
                                                    0x66, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd,
                                                    0xee, 0xff, 0x01, 0x00, 0x00, 0x00};

std::vector<std::uint8_t> pe_build_id(const std::vector<std::uint8_t>& file)
{
    byte_span id;
    const bool found = read_pe_build_id(file, id);
    EXPECT_EQ(found, !id.empty());
    return {id.begin(), id.end()};
}

// The program, its stripped copy and its debug file carry the same build id,
// which the debug link also gives; the program linked without one has none.
TEST(PeImage, BuildIdFromTheDebugDirectory)
{
    SKIP_WITHOUT_MINGW();
    for (const char* name : {"dwarf5.exe", "linked.exe", "linked.debug"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> file = read_file(pe_fixtures + "/" + name);
        EXPECT_EQ(pe_build_id(file), fixture_build_id);
        byte_span id;
        EXPECT_TRUE(read_image_build_id(file, id));
    }
    // The link's id is a view into the file, which must outlive it.
    const std::vector<std::uint8_t> linked_file = read_file(pe_fixtures + "/linked.exe");
    debug_link link;
    ASSERT_TRUE(read_pe_debug_link(linked_file, link));
    const byte_span linked = link.build_id;
    EXPECT_EQ(std::vector<std::uint8_t>(linked.begin(), linked.end()), fixture_build_id);
    EXPECT_EQ(pe_build_id(read_file(pe_fixtures + "/dwarf4.exe")), std::vector<std::uint8_t>{});
}

// The debug directory and its record, damaged in place; the record moved to
// the end of an exactly sized copy, whole or less its last byte.
TEST(PeImage, DamagedDebugDirectoryGivesNoBuildId)
{
    SKIP_WITHOUT_MINGW();
    const pe_copy original{read_file(pe_fixtures + "/dwarf5.exe")};
    const std::size_t optional = original.coff() + 20;
    const std::size_t section = original.section(".buildid");
    ASSERT_NE(section, 0u);
    // The directory's address, through its section, to its place in the file.
    const std::size_t directory =
        original.u32(section + 20) + original.u32(optional + 160) - original.u32(section + 12);
    ASSERT_EQ(original.u32(directory + 12), 2u); // a CodeView entry
    struct damage {
        const char* what;
        void (*apply)(pe_copy& copy, std::size_t optional, std::size_t directory);
    };
    const damage damages[] = {
        {"six data directories",
         [](pe_copy& c, std::size_t o, std::size_t) { c.put32(o + 108, 6); }},
        {"directory in no section",
         [](pe_copy& c, std::size_t o, std::size_t) { c.put32(o + 160, 0x7ffffff0); }},
        {"directory shorter than an entry",
         [](pe_copy& c, std::size_t o, std::size_t) { c.put32(o + 164, 27); }},
        {"no CodeView entry", [](pe_copy& c, std::size_t, std::size_t d) { c.put32(d + 12, 1); }},
        {"record past the file",
         [](pe_copy& c, std::size_t, std::size_t d) { c.put32(d + 24, 0xfffffff0); }},
        {"record shorter than its id",
         [](pe_copy& c, std::size_t, std::size_t d) { c.put32(d + 16, 23); }},
        {"no PDB 7.0 record",
         [](pe_copy& c, std::size_t, std::size_t d) { c.bytes[c.u32(d + 24)] = 'N'; }},
    };
    for (const damage& d : damages) {
        SCOPED_TRACE(d.what);
        pe_copy copy = original;
        d.apply(copy, optional, directory);
        EXPECT_EQ(pe_build_id(copy.bytes), std::vector<std::uint8_t>{});
    }
    const std::uint32_t size = original.u32(directory + 16);
    const auto record = original.bytes.begin() + original.u32(directory + 24);
    for (const std::uint32_t kept : {size, size - 1}) {
        SCOPED_TRACE(kept);
        pe_copy copy = original;
        copy.put32(directory + 24, static_cast<std::uint32_t>(copy.bytes.size()));
        copy.bytes.insert(copy.bytes.end(), record, record + kept);
        const std::vector<std::uint8_t> exact(copy.bytes);
        EXPECT_EQ(pe_build_id(exact),
                  kept == size ? fixture_build_id : std::vector<std::uint8_t>{});
    }
}

// Entries of other types before the CodeView one are passed over: a
// directory of two entries, a REPRO one (type 16) first, written into the
// padding of its section's raw data.
TEST(PeImage, BuildIdPastAnEntryOfAnotherType)
{
    SKIP_WITHOUT_MINGW();
    pe_copy copy{read_file(pe_fixtures + "/dwarf5.exe")};
    const std::size_t optional = copy.coff() + 20;
    const std::size_t section = copy.section(".buildid");
    ASSERT_NE(section, 0u);
    const std::size_t directory =
        copy.u32(section + 20) + copy.u32(optional + 160) - copy.u32(section + 12);
    constexpr std::size_t moved = 0x40; // past the record, inside the raw data
    ASSERT_LE(directory - copy.u32(section + 20) + moved + 56, copy.u32(section + 16));
    std::vector<std::uint8_t> entries(56, 0);
    const std::uint32_t repro = 16;
    std::memcpy(entries.data() + 12, &repro, 4);
    std::memcpy(entries.data() + 28, copy.bytes.data() + directory, 28);
    std::copy(entries.begin(), entries.end(), copy.bytes.begin() + directory + moved);
    copy.put32(optional + 160, copy.u32(optional + 160) + moved);
    copy.put32(optional + 164, 56);
    EXPECT_EQ(pe_build_id(copy.bytes), fixture_build_id);
}

// A debug file is the image's own by its CodeView id: the program's own
// debug file, and not one whose record is gone, whatever its CRC.
TEST(PeImage, DebugFileWithoutTheImagesIdIsAnotherBuilds)
{
    SKIP_WITHOUT_MINGW();
    const std::vector<std::uint8_t> image = read_file(pe_fixtures + "/linked.exe");
    debug_link link;
    ASSERT_TRUE(read_pe_debug_link(image, link));
    pe_copy debug_file{read_file(pe_fixtures + "/linked.debug")};
    byte_span id;
    ASSERT_TRUE(read_pe_build_id(debug_file.bytes, id));
    EXPECT_EQ(check_debug_file_id(link.build_id, id), debug_file_check::same_build);
    const std::uint8_t rsds[4] = {'R', 'S', 'D', 'S'};
    const auto record =
        std::search(debug_file.bytes.begin(), debug_file.bytes.end(), rsds, rsds + 4);
    ASSERT_NE(record, debug_file.bytes.end());
    *record = 'N';
    EXPECT_FALSE(read_pe_build_id(debug_file.bytes, id));
    EXPECT_EQ(check_debug_file_id(link.build_id, id), debug_file_check::other_build);
}

TEST(PeImage, CutAndScrambledImagesAreReadSafely)
{
    SKIP_WITHOUT_MINGW();
    const auto sites = fixture_routines(pe_fixtures + "/dwarf5.symbols");
    const std::uint64_t address = sites.at("SOMMER").start;
    const std::uint64_t main_address = sites.at("main").start + 1;
    std::uint64_t state = 2024;
    auto next_random = [&] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(state >> 33);
    };
    // The image with its debug information, and the one with a debug link.
    for (const char* name : {"dwarf5.exe", "linked.exe"}) {
        SCOPED_TRACE(name);
        const pe_copy original{read_file(pe_fixtures + "/" + name)};
        auto check = [&](const std::vector<std::uint8_t>& bytes) {
            const source_position found =
                find_source_position_in_file(bytes, address + 1, main_address);
            debug_link link;
            const bool linked = read_pe_debug_link(bytes, link);
            return inside(found.routine, bytes) && inside(found.file, bytes) &&
                   (!linked || inside(link.name, bytes));
        };
        // Every length through the headers, then in steps: exactly sized
        // copies, so that a read past the end shows under the address sanitizer.
        const std::size_t headers =
            original.section_table() + 40 * original.u16(original.coff() + 2);
        for (std::size_t length = 0; length < original.bytes.size();
             length += length < headers ? 1 : 997) {
            const std::vector<std::uint8_t> cut(original.bytes.begin(),
                                                original.bytes.begin() + length);
            ASSERT_TRUE(check(cut)) << length;
        }
        // A few bytes changed in the headers or the string table.
        const std::size_t strings = original.string_table();
        for (int round = 0; round < 400; ++round) {
            pe_copy copy = original;
            for (int k = 0; k < 1 + round % 4; ++k) {
                const std::size_t at =
                    round % 2 == 0 ? next_random() % headers : strings + next_random() % 200;
                copy.bytes[at] = static_cast<std::uint8_t>(next_random());
            }
            ASSERT_TRUE(check(copy.bytes)) << round;
        }
    }
}

TEST(DebugFilePath, PlacesForPosixAndWindowsPaths)
{
    struct place_case {
        const char* image;
        const char* link;
        const char* expected[debug_file_places]; // nullptr: the place does not apply
        std::vector<std::uint8_t> build_id = {};
    };
    const place_case cases[] = {
        {"/opt/app/prog",
         "prog.debug",
         {"/opt/app/prog.debug", "/opt/app/.debug/prog.debug",
          "/usr/lib/debug/opt/app/prog.debug"}},
        {"C:\\Jeux\\Vestaro.exe",
         "Vestaro.debug",
         {"C:\\Jeux\\Vestaro.debug", "C:\\Jeux\\.debug\\Vestaro.debug", nullptr}},
        {"C:/Jeux/Vestaro.exe",
         "Vestaro.debug",
         {"C:/Jeux/Vestaro.debug", "C:/Jeux/.debug/Vestaro.debug", nullptr}},
        {"bin/prog", "prog.debug", {"bin/prog.debug", "bin/.debug/prog.debug", nullptr}},
        {"prog", "prog.debug", {nullptr, nullptr, nullptr}},
        {"/opt/prog", "sub/prog.debug", {nullptr, nullptr, nullptr}},
        {"C:\\prog.exe", "sub\\prog.debug", {nullptr, nullptr, nullptr}},
        {"/opt/prog", "", {nullptr, nullptr, nullptr}},
        // By build id: the first byte names the folder, the others the file.
        {"/usr/bin/prog",
         "cdef09.debug",
         {"/usr/bin/cdef09.debug", "/usr/bin/.debug/cdef09.debug",
          "/usr/lib/debug/usr/bin/cdef09.debug", "/usr/lib/debug/.build-id/ab/cdef09.debug"},
         {0xab, 0xcd, 0xef, 0x09}},
        {"/usr/bin/prog",
         "prog.debug",
         {"/usr/bin/prog.debug", "/usr/bin/.debug/prog.debug", "/usr/lib/debug/usr/bin/prog.debug",
          "/usr/lib/debug/.build-id/0a/0b.debug"},
         {0x0a, 0x0b}},
        {"/usr/bin/prog",
         "prog.debug",
         {"/usr/bin/prog.debug", "/usr/bin/.debug/prog.debug", "/usr/lib/debug/usr/bin/prog.debug",
          nullptr},
         {0xab}},
        {"C:\\Jeux\\Vestaro.exe",
         "Vestaro.debug",
         {"C:\\Jeux\\Vestaro.debug", "C:\\Jeux\\.debug\\Vestaro.debug", nullptr, nullptr},
         {0xab, 0xcd}},
    };
    for (const place_case& c : cases) {
        for (int place = 0; place < debug_file_places; ++place) {
            SCOPED_TRACE(std::string(c.image) + " place " + std::to_string(place));
            char path[64];
            const bool applies = debug_file_path(c.image, c.link, place, path, c.build_id);
            EXPECT_EQ(applies, c.expected[place] != nullptr);
            if (applies && c.expected[place] != nullptr) {
                EXPECT_STREQ(path, c.expected[place]);
            }
        }
    }
    // A path that does not fit, with its zero byte, is not made.
    char path[20];
    EXPECT_TRUE(debug_file_path("/opt/app/prog", "prog.debug", 0, path));
    EXPECT_FALSE(debug_file_path("/opt/app/prog", "prog.debug", 0, std::span<char>(path, 19)));
    // "/usr/lib/debug/.build-id/ab/cd.debug" and its zero byte: 37 bytes.
    const std::uint8_t id[] = {0xab, 0xcd};
    char build_id_path[37];
    EXPECT_TRUE(debug_file_path("/p", "x.debug", 3, build_id_path, id));
    EXPECT_FALSE(debug_file_path("/p", "x.debug", 3, std::span<char>(build_id_path, 36), id));
}

} // namespace
