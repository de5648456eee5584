// The storage of sequences: zero-filled element storage obtained from the
// platform, and its release.
#pragma once

#include <cstddef>
#include <cstdint>

// Zeroed storage for `count` elements of `element_size` bytes. When it cannot
// be had, run-time error 203 is reported at an address inside this allocator,
// with the callers from the frame of the routine that called it.
void* obtain_storage(std::int32_t count, std::size_t element_size);

void release_storage(void* storage);
