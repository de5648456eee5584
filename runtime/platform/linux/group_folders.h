// Where the memory control groups of the process are: the folder of its
// group in cgroup v1's memory hierarchy and in cgroup v2's single one.
#pragma once

#include <cstddef>

#include "platform/path_length.h"

struct group_folder {
    bool found = false;
    char path[max_path_length] = {}; // the root, the mount point, the group below it
    std::size_t mount_length = 0;    // the root's and the mount point's part of `path`
};

// The process's groups below `root` ("" for the running system), from
// /proc/self/cgroup and the cgroup mounts of /proc/self/mountinfo. Of the
// mounts of a hierarchy that hold the group, the one furthest above it wins,
// so that the walk up from the group meets every level that the process can
// see. Where a cgroup namespace hides the names between a mount's root and
// the group (a mount root of "/.."), the group is the folder at that depth
// below the mount whose cgroup.procs lists the process; the search reads at
// most a few thousand folders and sixteen hidden levels. A group that cannot
// be placed inside a mount is not found. The search keeps its buffers in
// storage of its own, not on the stack, so one runs at a time.
void find_group_folders(const char* root, group_folder& v1, group_folder& v2);

// How many times this process has run find_group_folders.
int group_folder_searches();
