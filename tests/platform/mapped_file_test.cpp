// map_file on Linux: regular files only, never a wait on a FIFO, and no file
// larger than max_mapped_file_size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/mapped_files.h"
#include "support/fifo_watcher.h"

namespace {

namespace fs = std::filesystem;

struct temporary_folder {
    fs::path path;
    temporary_folder()
    {
        char name[] = "/tmp/mapped_file_XXXXXX";
        if (mkdtemp(name) == nullptr) throw std::runtime_error("no temporary folder");
        path = name;
    }
    ~temporary_folder() { fs::remove_all(path); }
};

TEST(MapFile, RegularFileIsMappedWhole)
{
    const temporary_folder folder;
    const std::string contents = "debug bytes\n";
    std::ofstream(folder.path / "file") << contents;
    mapped_file file;
    ASSERT_TRUE(map_file((folder.path / "file").c_str(), file));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data), file.size), contents);
    unmap_file(file);
    EXPECT_EQ(file.data, nullptr);
}

TEST(MapFile, NoRegularNonEmptyFileGivesNothing)
{
    const temporary_folder folder;
    std::ofstream(folder.path / "empty").flush();
    for (const char* path : {"empty", "missing", "."}) {
        SCOPED_TRACE(path);
        mapped_file file{reinterpret_cast<const std::uint8_t*>(path), 1};
        EXPECT_FALSE(map_file((folder.path / path).c_str(), file));
        EXPECT_EQ(file.data, nullptr);
        EXPECT_EQ(file.size, 0u);
    }
    mapped_file file;
    EXPECT_FALSE(map_file("/dev/zero", file));
}

// A FIFO without a writer, which a reader's open would wait for: the
// watcher shows whether one was made.
TEST(MapFile, FifoIsNeverOpened)
{
    const temporary_folder folder;
    fifo_watcher fifo((folder.path / "fifo").string());
    ASSERT_TRUE(fifo.made());
    mapped_file file;
    EXPECT_FALSE(map_file((folder.path / "fifo").c_str(), file));
    EXPECT_FALSE(fifo.stop());
}

// Sparse files: nothing is read or written of their bytes.
TEST(MapFile, SizeBoundHoldsAtItsEdge)
{
    const temporary_folder folder;
    const fs::path path = folder.path / "large";
    std::ofstream(path).flush();
    for (const std::uint64_t size : {max_mapped_file_size, max_mapped_file_size + 1}) {
        SCOPED_TRACE(size);
        fs::resize_file(path, size);
        mapped_file file;
        EXPECT_EQ(map_file(path.c_str(), file), size == max_mapped_file_size);
        EXPECT_EQ(file.size, size == max_mapped_file_size ? size : 0u);
        unmap_file(file);
    }
}

} // namespace
