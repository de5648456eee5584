// The debug link: its CRC, the check of a debug file against its image, and
// the link read from a fixture file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "backtrace/debug_link.h"
#include "backtrace/debug_sections.h"
#include "backtrace/elf_image.h"
#include "backtrace/fixture_runs.h"

namespace {

using namespace backtrace_test;

TEST(DebugLink, CrcIsTheIso3309Crc32)
{
    const std::string check = "123456789";
    EXPECT_EQ(debug_link_crc({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}),
              0xcbf43926u);
    EXPECT_EQ(debug_link_crc({}), 0u);
    // Taken part by part, from the CRC of the parts before.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(check.data());
    EXPECT_EQ(debug_link_crc({bytes + 4, 5}, debug_link_crc({bytes, 4})), 0xcbf43926u);
}

// The check of a debug file against its image: the same build id, another,
// none; and the CRC where the image has none.
TEST(DebugLink, BuildIdIsTheCheckWhereTheImageHasOne)
{
    struct pair {
        const char* image;
        const char* debug_file;
        debug_file_check expected;
    };
    const pair pairs[] = {
        {"linked", "linked.debug", debug_file_check::same_build},
        {"linked", "linked_other_build.debug", debug_file_check::other_build},
        {"linked_no_debug_id", "linked_no_debug_id.debug", debug_file_check::other_build},
        {"linked_no_image_id", "linked_no_image_id.debug", debug_file_check::by_crc},
        {"linked_no_ids", "linked_no_ids.debug", debug_file_check::by_crc},
    };
    for (const pair& p : pairs) {
        SCOPED_TRACE(p.debug_file);
        const std::vector<std::uint8_t> image = read_file(fixtures + "/" + p.image);
        const std::vector<std::uint8_t> debug_file = read_file(fixtures + "/" + p.debug_file);
        debug_link link;
        ASSERT_TRUE(read_elf_debug_link(image, link));
        byte_span id;
        read_elf_build_id(debug_file, id);
        EXPECT_EQ(check_debug_file_id(link.build_id, id), p.expected);
    }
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

} // namespace
