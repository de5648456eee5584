// The limits of the process's storage on Linux: what each level of its
// memory control groups still allows, the commit accounting when overcommit
// is strict, and the machine's memory and swap.
#include "platform/linux/memory_limits.h"

#include <cstring>
#include <malloc.h>
#include <sys/sysinfo.h>

#include "platform/linux/group_folders.h"
#include "platform/linux/system_files.h"

namespace {

constexpr std::uint64_t no_limit = UINT64_MAX;

std::uint64_t least(std::uint64_t a, std::uint64_t b)
{
    return a < b ? a : b;
}

std::uint64_t sum(std::uint64_t a, std::uint64_t b)
{
    return a > no_limit - b ? no_limit : a + b;
}

// The number in the file `name` of `folder`: no_limit for "max", a missing
// or an unreadable file.
std::uint64_t limit_file(const char* folder, const char* name)
{
    char text[64];
    if (!read_small_file(folder, name, text, sizeof text)) return no_limit;
    if (text[0] < '0' || text[0] > '9') return no_limit;
    std::uint64_t value = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (value > (no_limit - digit) / 10) return no_limit;
        value = value * 10 + digit;
    }
    return *p == 0 || *p == '\n' ? value : no_limit;
}

// A usage file's number, 0 when it cannot be read.
std::uint64_t usage_file(const char* folder, const char* name)
{
    const std::uint64_t value = limit_file(folder, name);
    return value == no_limit ? 0 : value;
}

// A level's memory.stat, outside the stack (sizing runs on one thread).
char stat_text[8192];

// The level's memory.stat into `stat_text`; empty when it cannot be read.
void read_stat(const char* folder)
{
    if (!read_small_file(folder, "/memory.stat", stat_text, sizeof stat_text)) stat_text[0] = 0;
}

// The file cache of the group that its limit reclaims before it refuses:
// the inactive file pages of memory.stat (v1 counts its whole subtree as
// total_inactive_file).
std::uint64_t reclaimable(bool version_2)
{
    return field_value(stat_text, version_2 ? "inactive_file " : "total_inactive_file ");
}

// v1's least limit over the level and every level above it, those that a
// namespace or a mount hides too: memory.stat's hierarchical_memory_limit
// (memory) or hierarchical_memsw_limit (memory and swap together).
std::uint64_t least_above(const char* key)
{
    std::uint64_t value = no_limit;
    find_field(stat_text, key, value);
    return value;
}

std::uint64_t room_under(std::uint64_t limit, std::uint64_t usage)
{
    return limit == no_limit ? no_limit : limit > usage ? limit - usage : 0;
}

std::uint64_t level_room(const char* folder, bool version_2, std::uint64_t machine_swap)
{
    if (version_2) {
        const std::uint64_t limit = limit_file(folder, "/memory.max");
        const std::uint64_t swap_limit = limit_file(folder, "/memory.swap.max");
        if (limit == no_limit) return no_limit;
        const std::uint64_t usage = usage_file(folder, "/memory.current");
        read_stat(folder);
        const std::uint64_t cache = least(reclaimable(true), usage);
        const std::uint64_t swap =
            least(room_under(swap_limit, usage_file(folder, "/memory.swap.current")), machine_swap);
        return sum(room_under(limit, usage - cache), swap);
    }
    read_stat(folder);
    const std::uint64_t limit = least(limit_file(folder, "/memory.limit_in_bytes"),
                                      least_above("hierarchical_memory_limit "));
    const std::uint64_t both_limit = least(limit_file(folder, "/memory.memsw.limit_in_bytes"),
                                           least_above("hierarchical_memsw_limit "));
    if (limit == no_limit && both_limit == no_limit) return no_limit;
    const std::uint64_t usage = usage_file(folder, "/memory.usage_in_bytes");
    const std::uint64_t cache = least(reclaimable(false), usage);
    const std::uint64_t both_usage = usage_file(folder, "/memory.memsw.usage_in_bytes");
    const std::uint64_t memory = sum(room_under(limit, usage - cache), machine_swap);
    return least(memory, room_under(both_limit, both_usage - least(cache, both_usage)));
}

// The folder of each level as the walk up reaches it.
char level_folder[max_path_length];

// The least room from the group's folder up to the hierarchy's mount point.
std::uint64_t hierarchy_room(const group_folder& group, bool version_2, std::uint64_t machine_swap)
{
    if (!group.found) return no_limit;
    char* const folder = level_folder;
    std::memcpy(folder, group.path, std::strlen(group.path) + 1);
    std::uint64_t room = no_limit;
    for (std::size_t length = std::strlen(folder);;) {
        room = least(room, level_room(folder, version_2, machine_swap));
        if (length <= group.mount_length) break;
        while (length > group.mount_length && folder[length - 1] != '/') --length;
        if (length > group.mount_length) --length; // the slash before the last name
        folder[length] = 0;
    }
    return room;
}

} // namespace

std::uint64_t memory_group_room(const memory_groups& groups, std::uint64_t machine_swap)
{
    return least(hierarchy_room(groups.v1, false, machine_swap),
                 hierarchy_room(groups.v2, true, machine_swap));
}

std::uint64_t commit_room(const char* root, std::uint64_t heap_free)
{
    char mode[16];
    if (!read_small_file(root, "/proc/sys/vm/overcommit_memory", mode, sizeof mode) ||
        mode[0] != '2')
        return UINT64_MAX;
    static char meminfo[8192]; // outside the stack, which may be small at start-up
    if (!read_small_file(root, "/proc/meminfo", meminfo, sizeof meminfo)) return UINT64_MAX;
    // Both in kB.
    const std::uint64_t limit = field_value(meminfo, "CommitLimit:");
    const std::uint64_t committed = field_value(meminfo, "Committed_AS:");
    return (limit > committed ? (limit - committed) * 1024 : 0) + heap_free;
}

const memory_groups& process_memory_groups()
{
    static memory_groups groups;
    static bool searched = false;
    if (!searched) find_group_folders("", groups.v1, groups.v2);
    searched = true;
    return groups;
}

std::uint64_t storage_capacity_below(const char* root, const memory_groups& groups)
{
    struct sysinfo machine {};
    const bool known = sysinfo(&machine) == 0;
    const std::uint64_t unit = machine.mem_unit == 0 ? 1 : machine.mem_unit;
    const std::uint64_t swap = known ? machine.totalswap * unit : 0;
    // What the heap holds free needs no new commit (glibc counts its top too).
    std::uint64_t capacity = commit_room(root, mallinfo2().fordblks);
    // Unknown: the system decides alone.
    if (capacity == UINT64_MAX && known)
        capacity = (static_cast<std::uint64_t>(machine.totalram) + machine.totalswap) * unit;
    const std::uint64_t group_room = memory_group_room(groups, swap);
    return group_room < capacity ? group_room : capacity;
}
