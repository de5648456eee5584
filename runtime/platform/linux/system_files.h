// Reading the small text files of the system (/proc, /sys) without the heap
// and with little stack: they are read when storage may be short, at start-up
// on a stack that may be small. Buffers are the callers' own.
#pragma once

#include <cstddef>
#include <cstdint>

// The whole of the file at `root` followed by `path` into `buffer` as text,
// cut at `size` - 1 bytes; false when it cannot be opened or is empty.
bool read_small_file(const char* root, const char* path, char* buffer, std::size_t size);

// The number after `key` at the start of a line of `text`, blanks between
// (0 when absent).
std::uint64_t field_value(const char* text, const char* key);
// The same into `value`; false, with `value` as it was, when no line starts
// with `key`.
bool find_field(const char* text, const char* key, std::uint64_t& value);

// Calls `visit(line, argument)` for each line of the file at `root` followed
// by `path`, without its line end, until it returns false; the lines are read
// into `buffer` of `size` bytes, and those longer than `size` - 1 are
// skipped. False when the file cannot be opened.
using line_visitor = bool (*)(const char* line, void* argument);
bool for_each_line(const char* root, const char* path, char* buffer, std::size_t size,
                   line_visitor visit, void* argument);

// The entries of a folder that are folders, or may be ones where the file
// system does not tell ("." and ".." left out), read a buffer at a time:
// several can be open at once, one for each level of a walk down a tree.
struct folder_listing {
    int descriptor = -1;
    int filled = 0; // bytes of entries in `entries`
    int next = 0;   // the offset of the next entry to look at
    alignas(8) char entries[1024];
};
// False when the folder at `path` cannot be opened.
bool open_listing(folder_listing& listing, const char* path);
// The next sub-folder's name, null at the end (the listing is then closed).
const char* next_folder(folder_listing& listing);
void close_listing(folder_listing& listing);

// `root`, `folder` and `name` joined into `out` of `size` bytes; false when
// they do not fit.
bool join_path(char* out, std::size_t size, const char* root, const char* folder,
               const char* name = "");
