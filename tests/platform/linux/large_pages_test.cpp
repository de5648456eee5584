// Storage on large pages: its mapping, as /proc/self/smaps shows it, starts on
// a large-page boundary, holds exactly the storage, and carries the advice;
// its neighbours do not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "matrix_product.h"
#include "platform/storage_pages.h"
#include "storage/dynamic_array.h"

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

// The process's mapped bytes, all mappings together; read without touching
// the heap, which could otherwise grow or trim its own mapping meanwhile.
std::uint64_t mapped_bytes()
{
    char text[64] = {};
    const int file = open("/proc/self/statm", O_RDONLY);
    const ssize_t length = file >= 0 ? read(file, text, sizeof text - 1) : -1;
    if (file >= 0) close(file);
    return length > 0 ? std::strtoull(text, nullptr, 10) * sysconf(_SC_PAGESIZE) : 0;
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
        const std::uint64_t mapped_before = mapped_bytes();
        void* storage = obtain_large_pages(bytes);
        ASSERT_NE(storage, nullptr);
        // The room taken to find the boundary is given back.
        EXPECT_EQ(mapped_bytes(), mapped_before + length);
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
        const std::uint64_t mapped_held = mapped_bytes();
        release_pages(storage, bytes);
        EXPECT_EQ(mapped_bytes(), mapped_held - length);
    }
}

// What no system could map is refused, also where rounding it up to pages
// or adding a large page's room would wrap.
TEST(LargePages, WhatCannotBeMappedIsRefused)
{
    for (const std::size_t bytes : {std::size_t{1} << 56, SIZE_MAX / 2, SIZE_MAX / 2 + 1,
                                    SIZE_MAX - large_page_size(), SIZE_MAX})
        EXPECT_EQ(obtain_large_pages(bytes), nullptr) << bytes;
}

// A product whose panels are on large pages gives them back.
TEST(LargePages, TheProductGivesBackItsPanels)
{
    const std::int32_t rows = 6, inner = 1024, columns = 1024;
    real_matrix a, b, c;
    set_length(a, rows, inner);
    set_length(b, inner, columns);
    set_length(c, rows, columns);
    const std::uint64_t before = mapped_bytes();
    ASSERT_TRUE(multiply_matrices_with(widest_product_kernel(), a, b, c, rows, inner, columns));
    // The panels took 8 MiB; what else changed meanwhile is far less: the
    // heap's top trimmed or grown, under qemu its own translations.
    EXPECT_LT(mapped_bytes(), before + large_page_size());
    EXPECT_EQ(c[rows - 1][columns - 1], 0.0);
}

} // namespace
