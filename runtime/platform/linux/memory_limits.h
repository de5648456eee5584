// The limits on storage that Linux sets beside the machine's own size, each
// read below a root folder: "" for the running system, a fixture folder in
// the tests.
#pragma once

#include <cstdint>

#include "platform/linux/group_folders.h"

// The folders of the process's memory control groups, v1's and v2's.
struct memory_groups {
    group_folder v1, v2;
};

// What the memory control groups at `groups` still allow the process, the
// least over every level of their hierarchy from the group up to the mount,
// read afresh at each call. A level's room is its limit less its usage (less
// the file cache it can reclaim), with the swap beside it: cgroup v2
// memory.max and memory.swap.max, v1 memory.limit_in_bytes and
// memory.memsw.limit_in_bytes (memory and swap together), each no more than
// the least limit that v1's memory.stat gives for the level and all above it
// (hierarchical_memory_limit, hierarchical_memsw_limit), which counts the
// levels above a namespace's root or a mounted sub-tree too. v2 has no such
// figure: a limit above what the process sees is not found. `machine_swap`
// bounds the swap that a level leaves unlimited. "max", a missing or an
// unreadable file is no limit; UINT64_MAX when nothing limits the process.
std::uint64_t memory_group_room(const memory_groups& groups, std::uint64_t machine_swap);

// The process's own memory groups on the running system, searched for once,
// at the first call, and remembered: the search may read thousands of
// folders. A process moved to another group afterwards is still measured in
// the first.
const memory_groups& process_memory_groups();

// Under strict overcommit (vm.overcommit_memory = 2) what the commit limit
// still grants: CommitLimit - Committed_AS of /proc/meminfo, plus the
// `heap_free` bytes that the heap holds already and serves without a new
// commit. UINT64_MAX when overcommit is not strict or cannot be read.
std::uint64_t commit_room(const char* root, std::uint64_t heap_free);

// storage_capacity with the system's files read below `root`: the commit
// room with the heap's free bytes, or the machine's memory and swap where
// overcommit is not strict, and no more than the room of the memory groups
// at `groups`.
std::uint64_t storage_capacity_below(const char* root, const memory_groups& groups);
