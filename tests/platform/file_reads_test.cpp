// Files read part by part: regular files only, never a wait on a FIFO, no
// file larger than max_readable_file_size, and a file cut short while it is
// open gives a failed read, not a fault. Built for Linux and for Windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/file_reads.h"
#ifndef _WIN32
#include "support/fifo_watcher.h"
#endif

namespace {

namespace fs = std::filesystem;

struct temporary_folder {
    fs::path path;
    temporary_folder()
    {
        std::random_device random;
        path = fs::temp_directory_path() / ("file_reads_" + std::to_string(random()));
        fs::create_directory(path);
    }
    ~temporary_folder() { fs::remove_all(path); }
};

std::string read_part(const readable_file& file, std::uint64_t offset, std::size_t count)
{
    std::string bytes(count, '\0');
    if (!read_file_part(file, offset, reinterpret_cast<std::uint8_t*>(bytes.data()), count))
        return "(failed)";
    return bytes;
}

TEST(FileReads, PartsOfARegularFile)
{
    const temporary_folder folder;
    const std::string contents = "debug bytes\n";
    std::ofstream(folder.path / "file", std::ios::binary) << contents;
    readable_file file;
    ASSERT_TRUE(open_readable_file((folder.path / "file").string().c_str(), file));
    EXPECT_EQ(file.size, contents.size());
    EXPECT_EQ(read_part(file, 0, contents.size()), contents);
    EXPECT_EQ(read_part(file, 6, 5), "bytes");
    EXPECT_EQ(read_part(file, 6, 1), "b"); // a read of one byte
    EXPECT_EQ(read_part(file, contents.size(), 0), "");
    // Past the end, or running past it.
    EXPECT_EQ(read_part(file, contents.size() + 1, 0), "(failed)");
    EXPECT_EQ(read_part(file, 6, contents.size() - 5), "(failed)");
    close_readable_file(file);
    EXPECT_EQ(file.size, 0u);
    EXPECT_EQ(read_part(file, 0, 1), "(failed)");
}

// What a file cut short or emptied while it is open gives: the parts still
// there, and failed reads beyond them.
TEST(FileReads, FileCutShortWhileOpen)
{
    const temporary_folder folder;
    const fs::path path = folder.path / "file";
    std::ofstream(path, std::ios::binary) << std::string(3 * 4096, 'x');
    readable_file file;
    ASSERT_TRUE(open_readable_file(path.string().c_str(), file));
    for (const std::uint64_t kept : {std::uint64_t{4096 + 7}, std::uint64_t{0}}) {
        SCOPED_TRACE(kept);
        fs::resize_file(path, kept);
        EXPECT_EQ(read_part(file, 0, static_cast<std::size_t>(kept)), std::string(kept, 'x'));
        EXPECT_EQ(read_part(file, 0, 3 * 4096), "(failed)");
        EXPECT_EQ(read_part(file, 2 * 4096, 100), "(failed)");
    }
    close_readable_file(file);
}

#ifndef _WIN32
// The process's open descriptors: a refused file leaves none open.
std::size_t open_descriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}
#endif

TEST(FileReads, NoRegularNonEmptyFileIsOpened)
{
    const temporary_folder folder;
    std::ofstream(folder.path / "empty").flush();
#ifndef _WIN32
    const std::size_t descriptors = open_descriptors();
#endif
    for (const char* name : {"empty", "missing", "."}) {
        SCOPED_TRACE(name);
        readable_file file{7, 1};
        EXPECT_FALSE(open_readable_file((folder.path / name).string().c_str(), file));
        EXPECT_EQ(file.handle, -1);
        EXPECT_EQ(file.size, 0u);
    }
#ifndef _WIN32
    EXPECT_EQ(open_descriptors(), descriptors);
#endif
}

#ifndef _WIN32
TEST(FileReads, DeviceIsNotOpened)
{
    readable_file file;
    EXPECT_FALSE(open_readable_file("/dev/zero", file));
}

// A FIFO without a writer, which a reader's open would wait for: the
// watcher shows whether one was made.
TEST(FileReads, FifoIsNeverOpened)
{
    const temporary_folder folder;
    fifo_watcher fifo((folder.path / "fifo").string());
    ASSERT_TRUE(fifo.made());
    readable_file file;
    EXPECT_FALSE(open_readable_file((folder.path / "fifo").c_str(), file));
    EXPECT_FALSE(fifo.stop());
}
#endif

// The bound is 64 MiB, a file of that size is read and one byte more is
// not. Sparse files: nothing is read or written of their bytes.
TEST(FileReads, SizeBoundHoldsAtItsEdge)
{
    constexpr std::uint64_t bound = std::uint64_t{64} << 20;
    EXPECT_EQ(max_readable_file_size, bound);
    const temporary_folder folder;
    const fs::path path = folder.path / "large";
    std::ofstream(path).flush();
    for (const std::uint64_t size : {bound - 1, bound, bound + 1}) {
        SCOPED_TRACE(size);
        fs::resize_file(path, size);
        readable_file file;
        EXPECT_EQ(open_readable_file(path.string().c_str(), file), size <= bound);
        EXPECT_EQ(file.size, size <= bound ? size : 0u);
        close_readable_file(file);
    }
}

} // namespace
