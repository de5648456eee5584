// Whole files mapped read-only, without taking storage from the heap. Each
// system's folder implements it (loaded_images.cpp, beside the images whose
// files it maps).
#pragma once

#include <cstddef>
#include <cstdint>

struct mapped_file {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// The largest file that map_file maps. The programs' debug files are a few
// hundred KiB; a larger file is taken for no debug file of theirs, so that
// what is read of it at start (its CRC reads all of it) stays short.
inline constexpr std::uint64_t max_mapped_file_size = std::uint64_t{64} << 20;

// False when the file is not a regular non-empty file of at most
// max_mapped_file_size bytes, or cannot be opened or mapped; `file` is then
// empty. Never waits: a FIFO or a device is not opened.
bool map_file(const char* path, mapped_file& file);
void unmap_file(mapped_file& file);
