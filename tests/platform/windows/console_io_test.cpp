// The Windows console seam: the translation of failed reads' error numbers,
// end of input at a broken pipe, reads of at most the size asked, failed writes,
// and the moment a zero-byte console read leaves to Ctrl+C's default action.
#include <gtest/gtest.h>

#include <string>
#include <windows.h>

#include "platform/console_calls.h"
#include "platform/system_error.h"
#include "platform/windows/console_read.h"

namespace {

// Several numbers share one code: 32, 145 and 183 all come out as 5, so a code does not lead back
// to a single system number.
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

// Owns both ends of an anonymous pipe. Everything runs on one thread, so a write must fit the
// pipe's buffer or it would wait for a reader; the tests write at most 300 bytes against the 4096
// asked for.
struct pipe_ends {
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    pipe_ends() { CreatePipe(&reader, &writer, nullptr, 4096); }
    ~pipe_ends()
    {
        // An end closed early is null by now, so no handle is closed twice.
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

// 300 bytes are read through a 256-byte buffer: 256 come first, then the remaining 44, and after
// that the end of input.
TEST(WindowsConsole, ClosedWritingEndIsTheEndOfInput)
{
    pipe_ends pipe;
    const std::string bytes(300, '7');
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(pipe.writer, bytes.data(), 300, &written, nullptr));
    // Closed before the first read: bytes already in the pipe stay readable, while a read of an
    // empty pipe whose writer is still open would wait forever.
    pipe.close_writer();
    std::uint8_t buffer[256];
    read_outcome first = system_read(handle_of(pipe.reader), buffer, 256);
    EXPECT_EQ(first.count, 256u);
    EXPECT_EQ(first.error, 0);
    read_outcome rest = system_read(handle_of(pipe.reader), buffer, 256);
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
    // ReadFile's own number, which the translation passes on as itself.
    EXPECT_EQ(outcome.error, 6);
}

TEST(WindowsConsole, WriteIntoAClosedPipeFails)
{
    pipe_ends pipe;
    const std::uint8_t bytes[] = {'a', '\r', '\n'};
    // Succeeds while the reader is open, so the -1 below can only come from closing it. The count
    // includes both the carriage return and the line feed.
    EXPECT_EQ(system_write(handle_of(pipe.writer), bytes, 3), 3);
    pipe.close_reader();
    EXPECT_EQ(system_write(handle_of(pipe.writer), bytes, 3), -1);
}

TEST(WindowsConsole, PipesAndFilesAreNoConsoles)
{
    pipe_ends pipe;
    EXPECT_FALSE(system_read_calls.is_console(handle_of(pipe.reader)));
    char path[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, path), 0u);
    // With 0 as its unique number the call also creates the file, empty, which is why
    // OPEN_EXISTING finds it and the first read is already at its end.
    ASSERT_NE(GetTempFileNameA(path, "con", 0, path), 0u);
    const HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(system_read_calls.is_console(handle_of(file)));
    // A file at its end: no bytes and no failure, the end of input.
    std::uint8_t buffer[16];
    const read_outcome end = system_read(handle_of(file), buffer, sizeof buffer);
    EXPECT_EQ(end.count, 0u);
    EXPECT_EQ(end.error, 0);
    // Also deletes the file, through FILE_FLAG_DELETE_ON_CLOSE.
    CloseHandle(file);
}

TEST(WindowsConsole, StandardHandlesAreTheProcesssOwn)
{
    EXPECT_EQ(standard_handle(0), handle_of(GetStdHandle(STD_INPUT_HANDLE)));
    EXPECT_EQ(standard_handle(1), handle_of(GetStdHandle(STD_OUTPUT_HANDLE)));
    EXPECT_EQ(standard_handle(2), handle_of(GetStdHandle(STD_ERROR_HANDLE)));
}

// The read a console or a pipe gives, and the waits the read asked for.
struct scripted_read {
    bool is_console = false;
    bool succeeded = true;
    std::uint32_t count = 0;
    std::uint32_t error = 0;
};
// The scripted functions get no context argument, so their script and the wait counters live at
// namespace scope and must be set anew for each case.
scripted_read script;
int waits = 0;
std::uint32_t waited_milliseconds = 0;

// Caps the count at the size asked, as a real read would, and sets it even when the read fails.
// The buffer stays untouched, so only counts can be checked.
bool scripted_read_file(system_handle, std::uint8_t*, std::uint32_t size, std::uint32_t* count)
{
    *count = script.count < size ? script.count : size;
    return script.succeeded;
}
std::uint32_t scripted_error()
{
    return script.error;
}
bool scripted_is_console(system_handle)
{
    return script.is_console;
}
// Records the wait instead of sleeping.
void counted_wait(std::uint32_t milliseconds)
{
    ++waits;
    waited_milliseconds += milliseconds;
}
const read_calls scripted_calls = {scripted_read_file, scripted_error, scripted_is_console,
                                   counted_wait};

// A wait needs a console and no bytes, from either a success or an aborted read. The same abort on
// a pipe is an ordinary failure, 995, and a broken pipe ends the input without a wait.
TEST(WindowsConsole, OnlyAZeroByteConsoleReadWaitsForAnInterrupt)
{
    struct read_case {
        const char* name;
        scripted_read read;
        read_outcome outcome;
        // The expected answer; the plain `waits` in the loop is the counter.
        bool waits;
    };
    const read_case cases[] = {
        // Ctrl+C: ReadFile succeeds with no bytes, ReadConsole is aborted.
        {"console, no bytes", {true, true, 0, 0}, {0, 0}, true},
        {"console, aborted", {true, false, 0, ERROR_OPERATION_ABORTED}, {0, 0}, true},
        {"console, a line", {true, true, 7, 0}, {7, 0}, false},
        {"console, broken pipe", {true, false, 0, ERROR_BROKEN_PIPE}, {0, 0}, false},
        {"console, other failure", {true, false, 0, ERROR_INVALID_HANDLE}, {0, 6}, false},
        {"pipe, no bytes", {false, true, 0, 0}, {0, 0}, false},
        {"pipe, broken", {false, false, 0, ERROR_BROKEN_PIPE}, {0, 0}, false},
        {"pipe, aborted", {false, false, 0, ERROR_OPERATION_ABORTED}, {0, 995}, false},
        {"file, bytes", {false, true, 256, 0}, {256, 0}, false},
        // A failed read's count is not bytes read.
        {"file, failed with a count", {false, false, 7, ERROR_INVALID_HANDLE}, {0, 6}, false},
    };
    for (const read_case& c : cases) {
        script = c.read;
        waits = 0;
        waited_milliseconds = 0;
        std::uint8_t buffer[256];
        // The handle can be 0 because the scripted functions ignore it.
        const read_outcome outcome = read_through(scripted_calls, 0, buffer, sizeof buffer);
        EXPECT_EQ(outcome.count, c.outcome.count) << c.name;
        EXPECT_EQ(outcome.error, c.outcome.error) << c.name;
        EXPECT_EQ(waits, c.waits ? 1 : 0) << c.name;
        // Together with the count above, this demands one wait of the whole grace period, not
        // several shorter ones.
        EXPECT_EQ(waited_milliseconds, c.waits ? interrupt_grace_milliseconds : 0) << c.name;
    }
}

} // namespace
