// Reading the small text files of the system (/proc, /sys) without the heap:
// they are read when storage may be short.
#pragma once

#include <cstddef>
#include <cstdint>

// The whole of the file at `root` followed by `path` into `buffer` as text,
// cut at `size` - 1 bytes; false when it cannot be opened or is empty.
bool read_small_file(const char* root, const char* path, char* buffer, std::size_t size);

// The number after `key` at the start of a line of `text`, blanks between
// (0 when absent).
std::uint64_t field_value(const char* text, const char* key);

// Calls `visit(line, argument)` for each line of the file at `root` followed
// by `path`, without its line end, until it returns false. Lines longer than
// 4095 bytes are skipped. False when the file cannot be opened.
using line_visitor = bool (*)(const char* line, void* argument);
bool for_each_line(const char* root, const char* path, line_visitor visit, void* argument);

// Calls `visit(name, argument)` for each entry of the folder at `root`
// followed by `path` that is a folder, or may be one where the file system
// does not tell ("." and ".." left out), until it returns false. False when
// the folder cannot be opened.
using name_visitor = bool (*)(const char* name, void* argument);
bool for_each_folder(const char* root, const char* path, name_visitor visit, void* argument);

// `root`, `folder` and `name` joined into `out` of `size` bytes; false when
// they do not fit.
bool join_path(char* out, std::size_t size, const char* root, const char* folder,
               const char* name = "");
