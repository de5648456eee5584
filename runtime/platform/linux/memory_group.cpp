// The memory control groups of the process: where they are, and what each
// level of their hierarchy still allows.
#include <cstring>

#include "platform/linux/memory_limits.h"
#include "platform/linux/system_files.h"
#include "platform/platform.h"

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

// One hierarchy: the group's path in it (from /proc/self/cgroup) and, once
// found in mountinfo, the group's folder and the hierarchy's mount point.
struct hierarchy {
    bool version_2 = false;
    bool in_group = false;
    char group[max_path_length] = {};
    bool mounted = false;
    char folder[max_path_length] = {};
    std::size_t mount_length = 0; // the mount point's part of `folder`
};

struct groups {
    const char* root;
    hierarchy v1{false};
    hierarchy v2{true};
    // mountinfo's fields as they are read
    char mount_root[max_path_length] = {};
    char mount_point[max_path_length] = {};
    char field[max_path_length] = {};
};

// Whether the comma-separated `list` (up to `end`) holds `item`.
bool list_holds(const char* list, const char* end, const char* item)
{
    const std::size_t length = std::strlen(item);
    for (const char* p = list; p < end;) {
        const char* comma = static_cast<const char*>(std::memchr(p, ',', end - p));
        const char* stop = comma != nullptr ? comma : end;
        if (static_cast<std::size_t>(stop - p) == length && std::memcmp(p, item, length) == 0)
            return true;
        p = stop + 1;
    }
    return false;
}

void copy_text(char* out, const char* text, std::size_t length)
{
    const std::size_t kept = length < max_path_length - 1 ? length : max_path_length - 1;
    std::memcpy(out, text, kept);
    out[kept] = 0;
}

// A line of /proc/self/cgroup: "id:controllers:path"; v1's memory
// controller is listed by name, v2's single hierarchy is "0::path".
bool visit_cgroup_line(const char* line, void* argument)
{
    groups& found = *static_cast<groups*>(argument);
    const char* first = std::strchr(line, ':');
    if (first == nullptr) return true;
    const char* second = std::strchr(first + 1, ':');
    if (second == nullptr) return true;
    hierarchy* h = nullptr;
    if (second == first + 1 && first - line == 1 && line[0] == '0')
        h = &found.v2;
    else if (list_holds(first + 1, second, "memory"))
        h = &found.v1;
    if (h != nullptr && !h->in_group) {
        h->in_group = true;
        copy_text(h->group, second + 1, std::strlen(second + 1));
    }
    return true;
}

// A mountinfo field with its octal escapes (\040 for a blank) decoded into
// `out`; the pointer after it, or null when the line ends first.
const char* take_field(const char* p, char* out)
{
    while (*p == ' ') ++p;
    if (*p == 0) return nullptr;
    std::size_t length = 0;
    for (; *p != 0 && *p != ' '; ++p) {
        char c = *p;
        if (c == '\\' && p[1] >= '0' && p[1] <= '3' && p[2] >= '0' && p[2] <= '7' && p[3] >= '0' &&
            p[3] <= '7') {
            c = static_cast<char>((p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0'));
            p += 3;
        }
        if (length + 1 < max_path_length) out[length++] = c;
    }
    out[length] = 0;
    return p;
}

// The group's folder when `mount_root` of a mount at `mount_point` holds it.
void place_group(hierarchy& h, const char* root, const char* mount_root, const char* mount_point)
{
    if (!h.in_group || h.mounted) return;
    std::size_t root_length = std::strlen(mount_root);
    if (root_length == 1 && mount_root[0] == '/') root_length = 0;
    if (std::strncmp(h.group, mount_root, root_length) != 0) return;
    const char* below = h.group + root_length;
    if (*below != 0 && *below != '/') return;
    if (!join_path(h.folder, sizeof h.folder, root, mount_point)) return;
    h.mount_length = std::strlen(h.folder);
    if (h.mount_length > 0 && h.folder[h.mount_length - 1] == '/') --h.mount_length;
    char* end = h.folder + h.mount_length;
    if (h.mount_length + std::strlen(below) >= sizeof h.folder) return;
    std::strcpy(end, below);
    h.mounted = true;
}

// A line of mountinfo: "id parent device root mount-point options
// [optional fields] - type source super-options".
bool visit_mount_line(const char* line, void* argument)
{
    groups& found = *static_cast<groups*>(argument);
    char* const mount_root = found.mount_root;
    char* const mount_point = found.mount_point;
    char* const field = found.field;
    const char* p = line;
    for (int i = 0; i < 3 && p != nullptr; ++i) p = take_field(p, field);
    if (p != nullptr) p = take_field(p, mount_root);
    if (p != nullptr) p = take_field(p, mount_point);
    const char* separator = p != nullptr ? std::strstr(p, " - ") : nullptr;
    if (separator == nullptr) return true;
    p = take_field(separator + 3, field);
    if (p == nullptr) return true;
    if (std::strcmp(field, "cgroup2") == 0) {
        place_group(found.v2, found.root, mount_root, mount_point);
    } else if (std::strcmp(field, "cgroup") == 0) {
        p = take_field(p, field); // the source
        if (p != nullptr && take_field(p, field) != nullptr &&
            list_holds(field, field + std::strlen(field), "memory"))
            place_group(found.v1, found.root, mount_root, mount_point);
    }
    return true;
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

// The file cache of the group that its limit reclaims before it refuses:
// the inactive file pages of memory.stat (v1 counts its whole subtree as
// total_inactive_file).
std::uint64_t reclaimable(const char* folder, bool version_2)
{
    char stat[8192];
    if (!read_small_file(folder, "/memory.stat", stat, sizeof stat)) return 0;
    return field_value(stat, version_2 ? "inactive_file " : "total_inactive_file ");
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
        const std::uint64_t cache = least(reclaimable(folder, true), usage);
        const std::uint64_t swap =
            least(room_under(swap_limit, usage_file(folder, "/memory.swap.current")), machine_swap);
        return sum(room_under(limit, usage - cache), swap);
    }
    const std::uint64_t limit = limit_file(folder, "/memory.limit_in_bytes");
    const std::uint64_t both_limit = limit_file(folder, "/memory.memsw.limit_in_bytes");
    if (limit == no_limit && both_limit == no_limit) return no_limit;
    const std::uint64_t usage = usage_file(folder, "/memory.usage_in_bytes");
    const std::uint64_t cache = least(reclaimable(folder, false), usage);
    const std::uint64_t both_usage = usage_file(folder, "/memory.memsw.usage_in_bytes");
    const std::uint64_t memory = sum(room_under(limit, usage - cache), machine_swap);
    return least(memory, room_under(both_limit, both_usage - least(cache, both_usage)));
}

// The least room from the group's folder up to the hierarchy's mount point.
std::uint64_t hierarchy_room(hierarchy& h, std::uint64_t machine_swap)
{
    if (!h.mounted) return no_limit;
    std::uint64_t room = no_limit;
    for (std::size_t length = std::strlen(h.folder);;) {
        room = least(room, level_room(h.folder, h.version_2, machine_swap));
        if (length <= h.mount_length) break;
        while (length > h.mount_length && h.folder[length - 1] != '/') --length;
        if (length > h.mount_length) --length; // the slash before the last name
        h.folder[length] = 0;
    }
    return room;
}

} // namespace

std::uint64_t memory_group_room(const char* root, std::uint64_t machine_swap)
{
    groups found{root};
    if (!for_each_line(root, "/proc/self/cgroup", visit_cgroup_line, &found)) return no_limit;
    if (!found.v1.in_group && !found.v2.in_group) return no_limit;
    for_each_line(root, "/proc/self/mountinfo", visit_mount_line, &found);
    return least(hierarchy_room(found.v1, machine_swap), hierarchy_room(found.v2, machine_swap));
}
