// Storage straight from the system, what it costs, and how much the process
// could ever be given. Each system's folder implements it
// (storage_pages.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// `bytes` of fresh zero-filled storage straight from the system, untouched
// until used (a multiple of the page size is best); null when it cannot be had.
void* obtain_zeroed_pages(std::size_t bytes);
// Gives back storage of obtain_zeroed_pages, with the same byte count.
void release_pages(void* storage, std::size_t bytes);

// The granule in which obtain_zeroed_pages hands out storage: smaller
// requests are cheaper from the heap.
std::size_t storage_page_size();

// The same storage as obtain_zeroed_pages, what it costs included, its start
// on a large_page_size() boundary and the system asked to back it with large
// pages, which spare the processor most of its address translations when a
// routine streams through megabytes. The system decides; where it has no
// large pages for the process this is obtain_zeroed_pages. Given back with
// release_pages.
void* obtain_large_pages(std::size_t bytes);
// The large pages' size, from which obtain_large_pages is worth its calls;
// SIZE_MAX where the system gives the process none.
std::size_t large_page_size();

// The most storage this process could ever be given: the machine's physical
// memory and swap together, or less where the system commits strictly or
// where a control group limits the process (what its limits still allow).
// Read afresh at each call.
std::uint64_t storage_capacity();

// What the system may take for the process in the buffers of its standard
// input and output, beyond the process's own storage: the whole buffer of
// each that is a pipe, which the system charges to the process that writes
// into it. 0 where the system charges the process nothing for them. Read
// afresh at each call: the other end may resize a pipe.
std::uint64_t standard_buffers_charge();

// What a request of `bytes` really takes from the system: from
// obtain_zeroed_pages whole pages; from the heap (calloc) the block with its
// header.
std::uint64_t zeroed_pages_cost(std::uint64_t bytes);
std::uint64_t heap_block_cost(std::uint64_t bytes);
