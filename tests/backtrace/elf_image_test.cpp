// The ELF image reader on fixture files and copies of them: a section at the
// file's end, the parts fetched, and the build id in its note.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <elf.h>
#include <vector>

#include "backtrace/debug_link.h"
#include "backtrace/debug_sections.h"
#include "backtrace/elf_image.h"
#include "backtrace/file_source.h"
#include "backtrace/fixture_runs.h"

namespace {

using namespace backtrace_test;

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
    const std::uint32_t link_crc = debug_link_crc(read_file(fixtures + "/linked.debug"));
    for (const std::uint64_t kept : {section.sh_size, section.sh_size - 1}) {
        SCOPED_TRACE(kept);
        elf_copy copy = original;
        copy.set_offset(link, copy.bytes.size());
        copy.bytes.insert(copy.bytes.end(), contents, contents + static_cast<long>(kept));
        const std::vector<std::uint8_t> exact(copy.bytes);
        debug_link found;
        EXPECT_EQ(read_elf_debug_link(exact, found), kept == section.sh_size);
        EXPECT_EQ(found.name, kept == section.sh_size ? "linked.debug" : "");
        EXPECT_EQ(found.crc, kept == section.sh_size ? link_crc : 0u);
    }
}

// A file held in memory that counts the bytes fetched from it.
class counting_source final : public file_source {
  public:
    explicit counting_source(byte_span file) : file_(file) {}
    std::uint64_t size() const override { return file_.size(); }
    byte_span fetch(std::uint64_t offset, std::uint64_t count) override
    {
        const byte_span part = file_.fetch(offset, count);
        fetched += part.size();
        return part;
    }
    std::uint64_t fetched = 0;

  private:
    memory_source file_;
};

// Of a whole program only what the lookups need is fetched: the file header,
// the section table's first entry, the table, the section names and the
// debug sections read; not the machine code, the symbols or the rest.
TEST(FileParts, OnlyHeadersAndDebugSectionsAreFetched)
{
    const elf_copy file{read_file(fixtures + "/backtrace_fixture_dwarf5")};
    Elf64_Ehdr header;
    std::memcpy(&header, file.bytes.data(), sizeof header);
    std::uint64_t expected =
        64 + 64 + header.e_shnum * sizeof(Elf64_Shdr) + file.header(header.e_shstrndx).sh_size;
    for (const char* name : {".debug_info", ".debug_abbrev", ".debug_aranges", ".debug_line",
                             ".debug_str", ".debug_line_str", ".debug_str_offsets", ".debug_addr",
                             ".debug_rnglists", ".debug_ranges"}) {
        const int index = file.find(name);
        if (index > 0) expected += file.header(index).sh_size;
    }
    counting_source source(file.bytes);
    debug_sections sections;
    ASSERT_TRUE(read_elf_debug_sections(source, sections) && sections.complete());
    EXPECT_EQ(source.fetched, expected);
    EXPECT_LT(source.fetched, file.bytes.size() / 2);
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

} // namespace
