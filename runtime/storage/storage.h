// The storage of sequences: zero-filled element storage obtained from the
// platform, and its release.
#pragma once

#include <cstddef>
#include <cstdint>

// Zeroed storage for `count` elements of `element_size` bytes. Requests of a
// page or more are fresh zero pages of the system, so that nothing is
// touched until it is used; smaller ones come from the heap. When it cannot
// be had, run-time error 203 is reported at an address inside this
// allocator, with the callers from the frame of the routine that called it.
void* obtain_storage(std::int32_t count, std::size_t element_size);

// What obtain_storage of `bytes` in all really takes from the system: the
// whole pages of fresh storage, or the heap's block with its header.
std::uint64_t storage_cost(std::uint64_t bytes);

// Gives back storage of obtain_storage, with the same count and size.
void release_storage(void* storage, std::int32_t count, std::size_t element_size);

// True when the `part_bytes` at `part`, inside storage of obtain_storage of
// `block_bytes` in all, were never touched since they were obtained: they
// are still zeros. False when they may have been.
bool storage_never_touched(const void* part, std::size_t part_bytes, std::size_t block_bytes);

// Run-time error 203 for the routine that calls it, reported as
// obtain_storage reports it: at an address inside this allocator, with the
// callers from the calling routine's frame.
[[noreturn]] void storage_exhausted();
