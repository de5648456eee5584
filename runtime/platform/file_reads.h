// Regular files read part by part into the caller's storage, without taking
// storage from the heap and without mapping them: a file cut short or
// replaced while it is open gives short reads, never a fault. Each system's
// folder implements it (file_reads.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// A file open for reading and its size when it was opened.
struct readable_file {
    std::intptr_t handle = -1; // -1: none
    std::uint64_t size = 0;
};

// The largest file that open_readable_file opens. The programs' debug files
// are a few hundred KiB; a larger file is taken for no debug file of theirs,
// so that reading it through for its CRC stays short.
inline constexpr std::uint64_t max_readable_file_size = std::uint64_t{64} << 20;

// False when the file is not a regular non-empty file of at most
// max_readable_file_size bytes, or cannot be opened; `file` is then closed.
// Never waits: a FIFO or a device is not opened.
bool open_readable_file(const char* path, readable_file& file);

// Reads the `count` bytes at `offset` into `buffer`. False when the read
// fails or finds fewer bytes there (the file was cut short since it was
// opened); what `buffer` then holds is unspecified.
bool read_file_part(const readable_file& file, std::uint64_t offset, std::uint8_t* buffer,
                    std::size_t count);

void close_readable_file(readable_file& file);
