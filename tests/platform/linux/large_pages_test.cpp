// Storage on large pages: its mapping, as /proc/self/smaps shows it, starts on
// a large-page boundary, holds exactly the storage, and carries the advice;
// its neighbours do not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/storage_pages.h"

namespace {

struct mapping {
    std::uintptr_t start = 0, end = 0;
    std::string flags; // the VmFlags line's names, each after a blank
    bool found = false;
};

// The mapping of this process that holds `address`, if any.
mapping mapping_holding(std::uintptr_t address)
{
    std::ifstream smaps("/proc/self/smaps");
    mapping current, held;
    for (std::string line; std::getline(smaps, line);) {
        if (line.rfind("VmFlags:", 0) == 0) {
            if (current.found) held.flags = line.substr(8);
            current.found = false;
            continue;
        }
        const std::size_t dash = line.find('-');
        const std::size_t blank = line.find(' ');
        if (dash == std::string::npos || blank == std::string::npos || dash > blank) continue;
        // A mapping's first line: "start-end perms offset ...", in hexadecimal.
        std::uintptr_t start = 0, end = 0;
        if (!(std::istringstream(line.substr(0, dash)) >> std::hex >> start)) continue;
        if (!(std::istringstream(line.substr(dash + 1, blank - dash - 1)) >> std::hex >> end))
            continue;
        current = {start, end, "", start <= address && address < end};
        if (current.found) held = current;
    }
    return held;
}

bool advised(const mapping& m)
{
    return (m.flags + " ").find(" hg ") != std::string::npos;
}

TEST(LargePages, StorageStartsOnABoundaryAndAloneIsAdvised)
{
#ifdef UNDER_QEMU
    GTEST_SKIP() << "qemu's user mode keeps the advice to itself";
#endif
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "this kernel has no transparent large pages";
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t large = large_page_size();
    EXPECT_EQ(large, page * (page / 8));
    for (const std::size_t bytes : {large, 3 * large + page + 1, std::size_t{8781824}}) {
        SCOPED_TRACE(bytes);
        const std::size_t length = (bytes + page - 1) / page * page;
        void* storage = obtain_large_pages(bytes);
        ASSERT_NE(storage, nullptr);
        const auto start = reinterpret_cast<std::uintptr_t>(storage);
        EXPECT_EQ(start % large, 0u);
        std::memset(storage, 0x5A, bytes);
        const mapping m = mapping_holding(start);
        ASSERT_TRUE(m.found);
        EXPECT_EQ(m.start, start);
        EXPECT_EQ(m.end, start + length);
        EXPECT_TRUE(advised(m)) << m.flags;
        const mapping below = mapping_holding(start - 1), above = mapping_holding(start + length);
        EXPECT_FALSE(below.found && advised(below)) << below.flags;
        EXPECT_FALSE(above.found && advised(above)) << above.flags;
        release_pages(storage, bytes);
    }
}

} // namespace
