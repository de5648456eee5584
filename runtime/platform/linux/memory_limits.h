// The limits on storage that Linux sets beside the machine's own size, each
// read below a root folder: "" for the running system, a fixture folder in
// the tests.
#pragma once

#include <cstdint>

// What the memory control groups of the process still allow it, the least
// over every level of their hierarchy from the group up to the mount (the
// groups as group_folders.h finds them). A level's room is its limit less
// its usage (less the file cache it can reclaim), with the swap beside it:
// cgroup v2 memory.max and memory.swap.max, v1 memory.limit_in_bytes and
// memory.memsw.limit_in_bytes (memory and swap together). `machine_swap`
// bounds the swap that a level leaves unlimited. "max", a missing or an
// unreadable file is no limit; UINT64_MAX when nothing limits the process.
std::uint64_t memory_group_room(const char* root, std::uint64_t machine_swap);

// Under strict overcommit (vm.overcommit_memory = 2) what the commit limit
// still grants: CommitLimit - Committed_AS of /proc/meminfo, plus the
// `heap_free` bytes that the heap holds already and serves without a new
// commit. UINT64_MAX when overcommit is not strict or cannot be read.
std::uint64_t commit_room(const char* root, std::uint64_t heap_free);

// storage_capacity with the system's files read below `root`: the commit
// room with the heap's free bytes, or the machine's memory and swap where
// overcommit is not strict, and no more than the memory groups' room.
std::uint64_t storage_capacity_below(const char* root);
