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
// whole pages of fresh storage, or the heap's block with its header; and the
// page tables' entries that map them. UINT64_MAX from 2^63 bytes up, which
// no machine holds.
std::uint64_t storage_cost(std::uint64_t bytes);

// Whether a matrix's rows of `row_bytes` each are served from one block for
// all of them: rows that would each be fresh pages of their own (a page or
// more). One block is one mapping to make, fault in and give back, and it
// costs the rows' bytes in whole pages once (storage_cost of them all).
// Smaller rows come from the heap one by one.
bool rows_storage_shared(std::size_t row_bytes);

// `bytes` of fresh zero pages for the rows of a matrix, untouched until
// used; null, with nothing reported, when the system refuses them: the rows
// are then obtained one by one, and 203 comes at the row that cannot be had.
void* try_obtain_rows_storage(std::size_t bytes);

// Gives back storage of try_obtain_rows_storage, with the same byte count.
void release_rows_storage(void* storage, std::size_t bytes);

// Gives back storage of obtain_storage, with the same count and size.
void release_storage(void* storage, std::int32_t count, std::size_t element_size);

// What the system takes on the process's behalf as it runs, beside its
// blocks, and which no figure of its use shows ahead: the stack's pages as
// it deepens, the kernel's own records, the charges that a memory group
// holds on each processor the process has run on. Blocks leave it free.
inline constexpr std::uint64_t system_reserve = 256 * 1024;

// The storage that blocks may still take beside `pending` bytes that blocks
// already obtained will take when they are first written: storage_capacity()
// less the system's reserve, what the system may take for the standard
// input's and output's buffers (standard_buffers_charge: a pipe's), and
// `pending`; 0 when those are more. Fresh
// storage counts only once it is touched, so a routine that is about to fill
// such blocks leaves room for them. Read afresh at each call.
std::uint64_t storage_room(std::uint64_t pending);

// Working storage aligned to working_storage_alignment bytes, for a routine
// that can do without it: its contents are undefined. Below a large page
// (large_page_size) it comes from the heap, whose freed blocks the next
// request reuses; from there on in whole pages on large-page boundaries,
// which the system is asked to back with large pages. What `bytes` take in
// all.
inline constexpr std::size_t working_storage_alignment = 64;
std::uint64_t working_storage_cost(std::size_t bytes);

// `bytes` > 0 of working storage when what they take (working_storage_cost)
// fits in `room` and the system gives them; otherwise null, with nothing
// obtained and nothing reported: the caller then does with less or without.
void* try_obtain_working_storage(std::size_t bytes, std::uint64_t room);

// Gives back storage of try_obtain_working_storage (not null), with the same
// byte count.
void release_working_storage(void* storage, std::size_t bytes);

// Run-time error 203 for the routine that calls it, reported as
// obtain_storage reports it: at an address inside this allocator, with the
// callers from the calling routine's frame.
[[noreturn]] void storage_exhausted();
