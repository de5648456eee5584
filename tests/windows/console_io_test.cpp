// The Windows console seam: the translation of failed reads' error numbers,
// end of input at a broken pipe, reads of at most the size asked, failed writes.
#include <gtest/gtest.h>

#include <string>
#include <windows.h>

#include "platform/console_calls.h"
#include "platform/system_error.h"

namespace {

// Compares the error translation with a list of number pairs, then calls the read, write and
// handle functions on real handles. The pipe tests close one end at a chosen moment to bring about
// the end of input or a failed write. Each test that needs a pipe makes its own, so none depends
// on another.
TEST(WindowsErrors, TranslatedByTheTable)
{
    struct translation {
        int system_error;
        std::uint16_t code;
    };
    const translation cases[] = {
        {19, 150},
        {25, 156},
        {31, 162},
        {32, 5},
        {112, 101},
        {145, 5},
        {183, 5},
        {206, 3},
        // every other number as itself, the neighbours of the table's rows too
        {1, 1},
        {2, 2},
        {5, 5},
        {6, 6},
        {18, 18},
        {33, 33},
        {111, 111},
        {113, 113},
        {205, 205}};
    for (const translation& c : cases)
        EXPECT_EQ(translate_system_error(c.system_error), c.code) << c.system_error;
}

// Owns both ends of a pipe. An end closed early is set to null so that the destructor does not
// close it a second time.
struct pipe_ends {
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    pipe_ends() { CreatePipe(&reader, &writer, nullptr, 4096); }
    ~pipe_ends()
    {
        if (reader != nullptr) CloseHandle(reader);
        if (writer != nullptr) CloseHandle(writer);
    }
    void close_writer()
    {
        CloseHandle(writer);
        writer = nullptr;
    }
    void close_reader()
    {
        CloseHandle(reader);
        reader = nullptr;
    }
};

system_handle handle_of(HANDLE handle)
{
    return reinterpret_cast<system_handle>(handle);
}

TEST(WindowsConsole, ClosedWritingEndIsTheEndOfInput)
{
    pipe_ends pipe;
    const std::string bytes(300, '7');
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(pipe.writer, bytes.data(), 300, &written, nullptr));
    // Must come before the reads: with a writer still open, reading the drained pipe would wait
    // for more bytes instead of ending.
    pipe.close_writer();
    std::uint8_t buffer[256];
    read_outcome first = system_read(handle_of(pipe.reader), buffer, 256);
    EXPECT_EQ(first.count, 256u);
    EXPECT_EQ(first.error, 0);
    read_outcome rest = system_read(handle_of(pipe.reader), buffer, 256);
    // Closing the writer does not discard buffered bytes: 300 - 256 = 44 are left.
    EXPECT_EQ(rest.count, 44u);
    // The broken pipe (109) counts as the end of input, every time it is asked.
    for (int i = 0; i < 2; ++i) {
        read_outcome end = system_read(handle_of(pipe.reader), buffer, 256);
        EXPECT_EQ(end.count, 0u);
        EXPECT_EQ(end.error, 0);
    }
}

TEST(WindowsConsole, UnreadableHandleIsAnInvalidHandle)
{
    std::uint8_t buffer[256];
    const read_outcome outcome =
        system_read(handle_of(INVALID_HANDLE_VALUE), buffer, sizeof buffer);
    EXPECT_EQ(outcome.count, 0u);
    // The nonzero error is what tells this failure from the end of input, which also gives a count
    // of 0.
    EXPECT_EQ(outcome.error, 6);
}

TEST(WindowsConsole, WriteIntoAClosedPipeFails)
{
    pipe_ends pipe;
    const std::uint8_t bytes[] = {'a', '\r', '\n'};
    EXPECT_EQ(system_write(handle_of(pipe.writer), bytes, 3), 3);
    pipe.close_reader();
    // The same call gave 3 while the reader was open, so only the closed end can account for the
    // -1.
    EXPECT_EQ(system_write(handle_of(pipe.writer), bytes, 3), -1);
}

TEST(WindowsConsole, StandardHandlesAreTheProcesssOwn)
{
    EXPECT_EQ(standard_handle(1), handle_of(GetStdHandle(STD_OUTPUT_HANDLE)));
    for (int which = 0; which < 3; ++which) EXPECT_TRUE(is_standard_handle(standard_handle(which)));
    pipe_ends pipe;
    EXPECT_FALSE(is_standard_handle(handle_of(pipe.reader)));
}

} // namespace
