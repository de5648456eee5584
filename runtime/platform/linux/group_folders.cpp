// The folders of the process's memory control groups: its group's path in
// each hierarchy (/proc/self/cgroup), the hierarchy's mounts (mountinfo),
// and where the two do not name the same levels, a search below the mount.
#include "platform/linux/group_folders.h"

#include <cstring>
#include <unistd.h>

#include "platform/linux/system_files.h"

namespace {

constexpr int deepest_search = 16;    // hidden levels between a mount and the group
constexpr int folders_to_read = 4096; // folders listed or looked into, over all mounts

// A path as the kernel writes it from the root of the reader's cgroup
// namespace: `ups` levels up ("/.." each), then the names of `down` ("" or
// "/a/b"). Outside a namespace of its own a process sees no ups.
struct namespace_path {
    int ups = 0;
    const char* down = "";
};

// False when `path` is not of that form (a "." or an empty name, ".." after
// a name): such a path is never joined to a mount's folder.
bool split_path(const char* path, namespace_path& out)
{
    if (path[0] != '/') return false;
    out.ups = 0;
    while (path[0] == '/' && path[1] == '.' && path[2] == '.' && (path[3] == '/' || path[3] == 0)) {
        ++out.ups;
        path += 3;
    }
    if (out.ups == 0 && path[1] == 0) ++path; // "/" itself
    out.down = path;
    for (const char* p = path; *p != 0;) {
        const char* name = p + 1;
        const char* end = name;
        while (*end != 0 && *end != '/') ++end;
        const std::size_t length = static_cast<std::size_t>(end - name);
        if (length == 0 || (length <= 2 && std::strncmp(name, "..", length) == 0)) return false;
        p = end;
    }
    return true;
}

int names_in(const char* down)
{
    int names = 0;
    for (; *down != 0; ++down) names += *down == '/';
    return names;
}

// Where a group lies below a mount's root: `hidden` levels whose names the
// namespace does not show, then the names of `known`.
struct placement {
    int hidden = 0;
    const char* known = "";
    int levels() const { return hidden + names_in(known); }
};

// False when the group lies outside the mount. Both paths are the shortest
// from the namespace's root, so a mount root that goes up and down again is
// beside the branch of that root, and a group that goes further up than the
// mount's root is above it or beside it.
bool place(const namespace_path& group, const namespace_path& mount, placement& out)
{
    if (mount.ups == group.ups) {
        const std::size_t length = std::strlen(mount.down);
        const char* below = group.down + length;
        if (std::strncmp(group.down, mount.down, length) != 0) return false;
        if (*below != 0 && *below != '/') return false; // whole names only
        out = {0, below};
        return true;
    }
    if (mount.ups > group.ups && mount.down[0] == 0) {
        out = {mount.ups - group.ups, group.down};
        return true;
    }
    return false;
}

// The process's buffers for the search, outside the stack, which may be
// small at start-up: a folder listing for each hidden level, the lines of
// the files read, the paths being built. One search runs at a time: sizing
// runs on one thread.
struct search_buffers {
    folder_listing levels[deepest_search];
    char outer_line[4096]; // /proc/self/cgroup's and mountinfo's
    char procs_line[4096]; // cgroup.procs', read while mountinfo's line is held
    char procs[max_path_length];
    char group_text[2][max_path_length];
    char mount_root[max_path_length];
    char mount_point[max_path_length];
    char field[max_path_length];
    char trial[max_path_length];
};
search_buffers buffers;

int searches_made = 0;

struct process_line {
    const char* process; // the process's id as cgroup.procs writes it
    bool found = false;
};

bool is_process(const char* line, void* argument)
{
    process_line& p = *static_cast<process_line*>(argument);
    p.found = std::strcmp(line, p.process) == 0;
    return !p.found;
}

// Whether the cgroup.procs of the folder `path` followed by `known` lists
// the process.
bool lists_process(const char* path, const char* known, const char* process)
{
    char* const procs = buffers.procs;
    if (!join_path(procs, sizeof buffers.procs, path, known, "/cgroup.procs")) return false;
    process_line p{process};
    for_each_line("", procs, buffers.procs_line, sizeof buffers.procs_line, is_process, &p);
    return p.found;
}

// The folder `hidden` > 0 levels below `path` (its first `length` bytes)
// and then `known` whose cgroup.procs lists the process, depth first, a
// listing open at each level on the way down. True with the folder in
// `path` when one does (otherwise `path` holds the last one tried); the
// folders looked into are counted off
// `folders_left`, and the search stops when it reaches 0.
bool search_below(char* path, std::size_t length, int hidden, const char* known,
                  const char* process, int& folders_left)
{
    if (folders_left <= 0) return false;
    --folders_left;
    std::size_t lengths[deepest_search];
    folder_listing* const levels = buffers.levels;
    if (!open_listing(levels[0], path)) return false;
    lengths[0] = length;
    int depth = 0; // the deepest listing open
    bool found = false;
    while (depth >= 0 && !found) {
        const char* name = next_folder(levels[depth]);
        if (name == nullptr) {
            --depth;
            continue;
        }
        const std::size_t name_length = std::strlen(name);
        const std::size_t at = lengths[depth];
        if (at + 1 + name_length >= max_path_length) continue;
        if (folders_left <= 0) break;
        --folders_left;
        path[at] = '/';
        std::memcpy(path + at + 1, name, name_length + 1);
        if (depth + 1 < hidden) {
            if (!open_listing(levels[depth + 1], path)) continue;
            lengths[++depth] = at + 1 + name_length;
        } else if (lists_process(path, known, process)) {
            found = true;
            std::strcat(path, known);
        }
    }
    for (; depth >= 0; --depth) close_listing(levels[depth]);
    return found;
}

// One hierarchy: the group's path in it, and the best of its mounts so far.
struct hierarchy {
    bool in_group = false;
    bool usable = false; // the group's path is of the kernel's form
    char* group_text;    // the path as /proc/self/cgroup writes it
    namespace_path group;
    int levels = -1; // below the chosen mount's root
    group_folder* folder;
};

struct reading {
    const char* root = "";
    hierarchy v1, v2;
    int folders_left = folders_to_read;
    char process[24] = {};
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

// A line of /proc/self/cgroup: "id:controllers:path"; v1's memory
// controller is listed by name, v2's single hierarchy is "0::path".
bool visit_cgroup_line(const char* line, void* argument)
{
    reading& r = *static_cast<reading*>(argument);
    const char* first = std::strchr(line, ':');
    if (first == nullptr) return true;
    const char* second = std::strchr(first + 1, ':');
    if (second == nullptr) return true;
    hierarchy* h = nullptr;
    if (second == first + 1 && first - line == 1 && line[0] == '0')
        h = &r.v2;
    else if (list_holds(first + 1, second, "memory"))
        h = &r.v1;
    if (h == nullptr || h->in_group) return true;
    h->in_group = true;
    const std::size_t length = std::strlen(second + 1);
    if (length >= max_path_length) return true;
    std::memcpy(h->group_text, second + 1, length + 1);
    h->usable = split_path(h->group_text, h->group);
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

// The group's folder from the mount at `mount_point` of the hierarchy's
// sub-tree `mount_root`, when it lies further below it than below the mounts
// before.
void try_mount(reading& r, hierarchy& h)
{
    namespace_path mount;
    placement where;
    if (!h.usable || !split_path(buffers.mount_root, mount) || !place(h.group, mount, where))
        return;
    if (where.levels() <= h.levels || where.hidden > deepest_search) return;
    char* const trial = buffers.trial;
    if (!join_path(trial, sizeof buffers.trial, r.root, buffers.mount_point)) return;
    std::size_t mount_length = std::strlen(trial);
    if (mount_length > 0 && trial[mount_length - 1] == '/') trial[--mount_length] = 0;
    if (where.hidden == 0) {
        if (!join_path(trial + mount_length, sizeof buffers.trial - mount_length, where.known, ""))
            return;
    } else if (!search_below(trial, mount_length, where.hidden, where.known, r.process,
                             r.folders_left)) {
        return;
    }
    h.levels = where.levels();
    h.folder->found = true;
    h.folder->mount_length = mount_length;
    std::memcpy(h.folder->path, trial, std::strlen(trial) + 1);
}

// A line of mountinfo: "id parent device root mount-point options
// [optional fields] - type source super-options".
bool visit_mount_line(const char* line, void* argument)
{
    reading& r = *static_cast<reading*>(argument);
    char* const field = buffers.field;
    const char* p = line;
    for (int i = 0; i < 3 && p != nullptr; ++i) p = take_field(p, field);
    if (p != nullptr) p = take_field(p, buffers.mount_root);
    if (p != nullptr) p = take_field(p, buffers.mount_point);
    const char* separator = p != nullptr ? std::strstr(p, " - ") : nullptr;
    if (separator == nullptr) return true;
    p = take_field(separator + 3, field);
    if (p == nullptr) return true;
    if (std::strcmp(field, "cgroup2") == 0) {
        try_mount(r, r.v2);
    } else if (std::strcmp(field, "cgroup") == 0) {
        p = take_field(p, field); // the source
        if (p != nullptr && take_field(p, field) != nullptr &&
            list_holds(field, field + std::strlen(field), "memory"))
            try_mount(r, r.v1);
    }
    return true;
}

// `value` in decimal into `out`.
void decimal_text(char* out, unsigned long value)
{
    char digits[24];
    int count = 0;
    do digits[count++] = static_cast<char>('0' + value % 10);
    while ((value /= 10) != 0);
    while (count > 0) *out++ = digits[--count];
    *out = 0;
}

} // namespace

void find_group_folders(const char* root, group_folder& v1, group_folder& v2)
{
    ++searches_made;
    v1.found = false;
    v2.found = false;
    reading r;
    r.root = root;
    r.v1.folder = &v1;
    r.v1.group_text = buffers.group_text[0];
    r.v2.folder = &v2;
    r.v2.group_text = buffers.group_text[1];
    char* const line = buffers.outer_line;
    if (!for_each_line(root, "/proc/self/cgroup", line, sizeof buffers.outer_line,
                       visit_cgroup_line, &r))
        return;
    if (!r.v1.usable && !r.v2.usable) return;
    // As the process's own pid namespace numbers it, as cgroup.procs does for
    // the process that reads it.
    decimal_text(r.process, static_cast<unsigned long>(getpid()));
    for_each_line(root, "/proc/self/mountinfo", line, sizeof buffers.outer_line, visit_mount_line,
                  &r);
}

int group_folder_searches()
{
    return searches_made;
}
