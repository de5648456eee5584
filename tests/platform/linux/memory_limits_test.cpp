// The limits beside the machine's size, read over fixture trees of
// /proc/self/cgroup, /proc/self/mountinfo, the control groups' files and the
// commit accounting.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/linux/memory_limits.h"
#include "platform/linux/system_files.h"
#include "platform/storage_pages.h"
#include "storage/dynamic_array.h"

namespace {

namespace fs = std::filesystem;

using file_list = std::vector<std::pair<std::string, std::string>>;

constexpr std::uint64_t mib = std::uint64_t{1} << 20;
// Expected where no limit applies or none can be read; being the largest value, it loses to any
// real limit when the least is taken.
constexpr std::uint64_t none = UINT64_MAX;

// A fresh folder holding `files` (path below the folder, contents).
class fixture_tree {
  public:
    explicit fixture_tree(const file_list& files)
    {
        // Together with the process number this names a new folder for each tree, so trees alive
        // at the same time, or test programs running side by side, do not share files.
        static int count = 0;
        root_ = fs::path(testing::TempDir()) /
                ("memory_limits_" + std::to_string(getpid()) + "_" + std::to_string(count++));
        fs::remove_all(root_);
        for (const auto& [path, contents] : files) {
            // The leading slash must go: appending an absolute path with / replaces the left side,
            // and the fixture would then write to the real /proc and /sys.
            const fs::path file = root_ / path.substr(1);
            fs::create_directories(file.parent_path());
            // The stream is a temporary, closed at the end of the statement, so the contents are
            // in the file before a test reads it.
            std::ofstream(file) << contents;
        }
        // Needed for an empty list, such as the row without /proc/self/cgroup: the loop then
        // creates nothing.
        fs::create_directories(root_);
    }
    ~fixture_tree() { fs::remove_all(root_); }
    // Gives a new string each time, so a c_str() taken from the result is valid only to the end of
    // that statement; keep the string itself for longer use.
    std::string root() const { return root_.string(); }

  private:
    fs::path root_;
};

// In a mountinfo line the fourth field is the folder of the hierarchy that is mounted and the
// fifth is where it is mounted; the file system's type and options follow the lone dash. A version
// 1 hierarchy counts here through the memory option, which the cpu mount of other_mounts lacks.
// The group's path is taken relative to the fourth field: /docker/c0ffee under a mount of
// /docker/c0ffee lies at the mount point itself.
const std::string v1_mount =
    "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";
const std::string v2_mount = "46 36 0:42 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw\n";
// Mounts that are not memory hierarchies, before them.
const std::string other_mounts =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n";

struct group_case {
    const char* name;
    file_list files;
    std::uint64_t machine_swap;
    std::uint64_t room;
};

// The room of the memory groups that the search finds below `root`.
std::uint64_t room_below(const std::string& root, std::uint64_t machine_swap)
{
    memory_groups groups;
    find_group_folders(root.c_str(), groups.v1, groups.v2);
    return memory_group_room(groups, machine_swap);
}

const std::string v1 = "/sys/fs/cgroup/memory";
const std::string v2 = "/sys/fs/cgroup";

// Each level from the group up to the mount gives its limit less its usage, and the least counts:
// in the first row 1000 - 100 at /a beats 5000 - 200 at /a/b. Inactive file cache is taken off the
// usage, as in 1000 - (700 - 400) = 700. Swap is added to the memory's room, held to a swap limit:
// 700 + (200 - 50) = 850. With a version 1 limit on memory and swap together the smaller figure
// wins: 900 + 2000 against 1500 - 150 gives 1350.
const group_case group_cases[] = {
    {"v1 nested: the parent's limit is the least",
     {{"/proc/self/cgroup", "5:cpu:/\n4:memory:/a/b\n0::/\n"},
      {"/proc/self/mountinfo", other_mounts + v1_mount},
      {v1 + "/memory.limit_in_bytes", "9223372036854771712\n"},
      {v1 + "/memory.usage_in_bytes", "5000000\n"},
      {v1 + "/a/memory.limit_in_bytes", "1000\n"},
      {v1 + "/a/memory.usage_in_bytes", "100\n"},
      {v1 + "/a/b/memory.limit_in_bytes", "5000\n"},
      {v1 + "/a/b/memory.usage_in_bytes", "200\n"}},
     0,
     900},
    {"v1 memory and swap together, below the memory limit with the swap",
     {{"/proc/self/cgroup", "4:memory:/a\n"},
      {"/proc/self/mountinfo", v1_mount},
      {v1 + "/a/memory.limit_in_bytes", "1000\n"},
      {v1 + "/a/memory.usage_in_bytes", "100\n"},
      {v1 + "/a/memory.memsw.limit_in_bytes", "1500\n"},
      {v1 + "/a/memory.memsw.usage_in_bytes", "150\n"}},
     2000,
     1350},
    {"v1 swap of the machine beside the memory limit",
     {{"/proc/self/cgroup", "4:memory:/a\n"},
      {"/proc/self/mountinfo", v1_mount},
      {v1 + "/a/memory.limit_in_bytes", "1000\n"},
      {v1 + "/a/memory.usage_in_bytes", "100\n"}},
     300,
     1200},
    {"v1 file cache that the limit reclaims counts as room",
     {{"/proc/self/cgroup", "4:memory:/a\n"},
      {"/proc/self/mountinfo", v1_mount},
      {v1 + "/a/memory.limit_in_bytes", "1000\n"},
      {v1 + "/a/memory.usage_in_bytes", "700\n"},
      {v1 + "/a/memory.stat", "cache 500\ninactive_file 1\ntotal_inactive_file 400\n"}},
     0,
     700},
    {"v1 usage beyond the limit leaves nothing",
     {{"/proc/self/cgroup", "4:memory:/a\n"},
      {"/proc/self/mountinfo", v1_mount},
      {v1 + "/a/memory.limit_in_bytes", "1000\n"},
      {v1 + "/a/memory.usage_in_bytes", "1200\n"}},
     0,
     0},
    {"v2 nested, swap unlimited: the machine's swap beside",
     {{"/proc/self/cgroup", "0::/user/app\n"},
      {"/proc/self/mountinfo", other_mounts + v2_mount},
      {v2 + "/user/memory.max", "max\n"},
      {v2 + "/user/memory.current", "900000000\n"},
      {v2 + "/user/app/memory.max", std::to_string(300 * mib) + "\n"},
      {v2 + "/user/app/memory.current", std::to_string(100 * mib) + "\n"},
      {v2 + "/user/app/memory.swap.max", "max\n"},
      {v2 + "/user/app/memory.swap.current", "0\n"}},
     50 * mib,
     250 * mib},
    {"v2 swap limit and reclaimable file cache",
     {{"/proc/self/cgroup", "0::/app\n"},
      {"/proc/self/mountinfo", v2_mount},
      {v2 + "/app/memory.max", "1000\n"},
      {v2 + "/app/memory.current", "600\n"},
      {v2 + "/app/memory.stat", "anon 200\nfile 400\nactive_file 100\ninactive_file 300\n"},
      {v2 + "/app/memory.swap.max", "200\n"},
      {v2 + "/app/memory.swap.current", "50\n"}},
     1000,
     700 + 150},
    {"v2 limit of an outer level",
     {{"/proc/self/cgroup", "0::/outer/inner\n"},
      {"/proc/self/mountinfo", v2_mount},
      {v2 + "/outer/memory.max", "500\n"},
      {v2 + "/outer/memory.current", "100\n"},
      {v2 + "/outer/inner/memory.max", "max\n"},
      {v2 + "/outer/inner/memory.current", "50\n"}},
     0,
     400},
    {"v1 and v2 both mounted: the least of the two",
     {{"/proc/self/cgroup", "4:memory:/a\n0::/b\n"},
      {"/proc/self/mountinfo", v1_mount + v2_mount},
      {v1 + "/a/memory.limit_in_bytes", "1000\n"},
      {v1 + "/a/memory.usage_in_bytes", "0\n"},
      {v2 + "/b/memory.max", "800\n"},
      {v2 + "/b/memory.current", "0\n"}},
     0,
     800},
    {"a container's own group at the root of its mount",
     {{"/proc/self/cgroup", "4:memory:/docker/c0ffee\n"},
      {"/proc/self/mountinfo",
       "40 36 0:36 /docker/c0ffee /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"},
      {v1 + "/memory.limit_in_bytes", "2000\n"},
      {v1 + "/memory.usage_in_bytes", "500\n"}},
     0,
     1500},
    {"a mount point with a blank in its name",
     {{"/proc/self/cgroup", "0::/g\n"},
      {"/proc/self/mountinfo", "46 36 0:42 / /cgroup\\040two rw - cgroup2 none rw\n"},
      {"/cgroup two/g/memory.max", "100\n"},
      {"/cgroup two/g/memory.current", "40\n"}},
     0,
     60},
    {"\"max\" at every level",
     {{"/proc/self/cgroup", "0::/a\n"},
      {"/proc/self/mountinfo", v2_mount},
      {v2 + "/a/memory.max", "max\n"},
      {v2 + "/a/memory.current", "100\n"}},
     0,
     none},
    {"unreadable limits",
     {{"/proc/self/cgroup", "4:memory:/a\n"},
      {"/proc/self/mountinfo", v1_mount},
      {v1 + "/a/memory.limit_in_bytes", "lots\n"},
      {v1 + "/a/memory.usage_in_bytes", "100\n"},
      {v1 + "/memory.limit_in_bytes", "99999999999999999999999\n"}},
     0,
     none},
    {"missing limit files",
     {{"/proc/self/cgroup", "0::/a\n"}, {"/proc/self/mountinfo", v2_mount}},
     0,
     none},
    {"the group outside the mount's root",
     {{"/proc/self/cgroup", "4:memory:/elsewhere\n"},
      {"/proc/self/mountinfo",
       "40 36 0:36 /docker /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"},
      {v1 + "/memory.limit_in_bytes", "100\n"},
      {v1 + "/memory.usage_in_bytes", "0\n"}},
     0,
     none},
    {"no memory hierarchy mounted",
     {{"/proc/self/cgroup", "4:memory:/a\n"},
      {"/proc/self/mountinfo", other_mounts},
      {v1 + "/a/memory.limit_in_bytes", "100\n"}},
     0,
     none},
    {"v1 memory and swap together: the reclaimable cache counts there too",
     {{"/proc/self/cgroup", "4:memory:/a\n"},
      {"/proc/self/mountinfo", v1_mount},
      {v1 + "/a/memory.limit_in_bytes", "1000\n"},
      {v1 + "/a/memory.usage_in_bytes", "700\n"},
      {v1 + "/a/memory.memsw.limit_in_bytes", "1200\n"},
      {v1 + "/a/memory.memsw.usage_in_bytes", "900\n"},
      {v1 + "/a/memory.stat", "total_inactive_file 400\n"}},
     2000,
     1200 - (900 - 400)},
    {"a limit at the mount's own level, the process in a sub-group",
     {{"/proc/self/cgroup", "4:memory:/docker/c0ffee/init.scope\n"},
      {"/proc/self/mountinfo",
       "40 36 0:36 /docker/c0ffee /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"},
      {v1 + "/memory.limit_in_bytes", "2000\n"},
      {v1 + "/memory.usage_in_bytes", "500\n"}},
     0,
     1500},
    {"a mount root is matched by whole names: /docker holds no /docker2",
     {{"/proc/self/cgroup", "4:memory:/docker2/x\n"},
      {"/proc/self/mountinfo",
       "41 36 0:36 /docker /mnt/docker rw - cgroup cgroup rw,memory\n"
       "40 36 0:36 /docker2 /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"},
      {"/mnt/docker2/x/memory.limit_in_bytes", "10\n"},
      {v1 + "/x/memory.limit_in_bytes", "1000\n"},
      {v1 + "/x/memory.usage_in_bytes", "100\n"}},
     0,
     900},
    {"a sub-tree's mount listed before the mount of its root: the outer limit counts",
     {{"/proc/self/cgroup", "4:memory:/a/b/c\n"},
      {"/proc/self/mountinfo", "41 36 0:36 /a/b /mnt/b rw - cgroup cgroup rw,memory\n" + v1_mount},
      {"/mnt/b/c/memory.limit_in_bytes", "5000\n"},
      {v1 + "/a/memory.limit_in_bytes", "1000\n"},
      {v1 + "/a/memory.usage_in_bytes", "0\n"}},
     0,
     1000},
    {"the last lines without their line ends",
     {{"/proc/self/cgroup", "5:cpu:/\n4:memory:/a"},
      {"/proc/self/mountinfo", other_mounts + v1_mount.substr(0, v1_mount.size() - 1)},
      {v1 + "/a/memory.limit_in_bytes", "1000\n"},
      {v1 + "/a/memory.usage_in_bytes", "100\n"}},
     0,
     900},
    {"a group beside the namespace's root is not read beside the mount",
     {{"/proc/self/cgroup", "0::/../sib\n"},
      {"/proc/self/mountinfo", "46 36 0:42 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"},
      {v2 + "/sib/memory.max", "100\n"},
      {v2 + "/unified/memory.max", "200\n"}},
     0,
     none},
    {"a path that goes down and up again is never joined",
     {{"/proc/self/cgroup", "0::/a/../../sib\n"},
      {"/proc/self/mountinfo", "46 36 0:42 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"},
      {v2 + "/unified/a/memory.max", "200\n"},
      {v2 + "/sib/memory.max", "100\n"}},
     0,
     none},
    {"a group beside the namespace's root, below a mount of their parent",
     {{"/proc/self/cgroup", "0::/../sib\n"},
      {"/proc/self/mountinfo", "46 36 0:42 /.. /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"},
      {v2 + "/sib/memory.max", "100\n"},
      {v2 + "/sib/memory.current", "10\n"}},
     0,
     90},
    {"no /proc/self/cgroup", {}, 0, none},
    // A level above what the process sees, beyond a namespace's root or a
    // mounted sub-tree, is counted in v1's least limits over each level.
    {"v1 a hidden parent's memory limit, every visible level unlimited",
     {{"/proc/self/cgroup", "4:memory:/\n"},
      {"/proc/self/mountinfo", v1_mount},
      {v1 + "/memory.limit_in_bytes", "9223372036854771712\n"},
      {v1 + "/memory.usage_in_bytes", "300\n"},
      {v1 + "/memory.stat", "cache 0\nhierarchical_memory_limit 1000\nhierarchical_memsw_limit "
                            "9223372036854771712\ntotal_inactive_file 100\n"}},
     0,
     800},
    {"v1 a hidden parent's limit of memory and swap together",
     {{"/proc/self/cgroup", "4:memory:/p/a\n"},
      {"/proc/self/mountinfo",
       "40 36 0:36 /p/a /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"},
      {v1 + "/memory.limit_in_bytes", "9223372036854771712\n"},
      {v1 + "/memory.usage_in_bytes", "300\n"},
      {v1 + "/memory.memsw.usage_in_bytes", "400\n"},
      {v1 + "/memory.stat",
       "hierarchical_memory_limit 9223372036854771712\nhierarchical_memsw_limit 1000\n"}},
     5000,
     600},
    {"v1 a visible limit below the hierarchy's figure",
     {{"/proc/self/cgroup", "4:memory:/a\n"},
      {"/proc/self/mountinfo", v1_mount},
      {v1 + "/a/memory.limit_in_bytes", "500\n"},
      {v1 + "/a/memory.usage_in_bytes", "100\n"},
      {v1 + "/a/memory.stat", "hierarchical_memory_limit 2000\n"}},
     0,
     400},
};

// Inside a cgroup namespace the group's path starts at the namespace's root
// and a mount made outside it has a root of "/..": the levels between are
// found by the cgroup.procs that lists this process.
const std::string self = std::to_string(getpid());
// Holds the next number and this process's own with a 0 behind it: for process 123 the lines are
// 124 and 1230. A search that matched the start of a line instead of the whole number would take
// these folders for its own.
const std::string others = std::to_string(getpid() + 1) + "\n" + self + "0\n";
// Each /.. in the mount's root is one level between the mount point and the namespace's root, so
// here the search looks exactly two folders deep.
const std::string v1_above =
    "40 36 0:36 /../.. /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n";
const std::string v2_above = "46 36 0:42 /../.. /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";

// For 3 levels the path is /d/d/d, a chain with one folder at each depth, so the row's outcome
// turns on the depth alone.
std::string hidden_chain(int levels)
{
    std::string path;
    for (int i = 0; i < levels; ++i) path += "/d";
    return path;
}

// The mount's root is /../.. for 2 levels. At least one level is needed: with 0 the field would be
// empty and the fields after it would move up by one.
std::string mount_above(int levels)
{
    std::string root;
    for (int i = 0; i < levels; ++i) root += "/..";
    return "46 36 0:42 " + root + " /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";
}

// In the first row /a/b is the folder two levels down whose cgroup.procs has this process, and the
// least over it and the levels above is 1000 - 100 at /a, against 950 at the mount and 4950 at
// /a/b. The smaller limits under /a/c and /e must not count, as their folders list other
// processes. In the second row the group's own path is added to each candidate, so it is
// /m/n/init.scope that is looked at: 900 - 250 = 650 is less than 700 at /m/n. A missing usage
// file counts as 0.
const group_case namespace_cases[] = {
    {"v1, the namespace's root at the group",
     {{"/proc/self/cgroup", "4:memory:/\n0::/\n"},
      {"/proc/self/mountinfo", other_mounts + v1_above},
      {v1 + "/cgroup.procs", "1\n"},
      {v1 + "/memory.limit_in_bytes", "950\n"},
      {v1 + "/memory.usage_in_bytes", "0\n"},
      {v1 + "/a/memory.limit_in_bytes", "1000\n"},
      {v1 + "/a/memory.usage_in_bytes", "100\n"},
      {v1 + "/a/b/cgroup.procs", "1\n" + self + "\n"},
      {v1 + "/a/b/memory.limit_in_bytes", "5000\n"},
      {v1 + "/a/b/memory.usage_in_bytes", "50\n"},
      {v1 + "/a/c/cgroup.procs", others},
      {v1 + "/a/c/memory.limit_in_bytes", "10\n"},
      {v1 + "/e/f/cgroup.procs", others},
      {v1 + "/e/memory.limit_in_bytes", "20\n"}},
     0,
     900},
    {"v2, the process in a sub-group of the namespace's root",
     {{"/proc/self/cgroup", "0::/init.scope\n"},
      {"/proc/self/mountinfo", v2_above},
      {v2 + "/m/n/memory.max", "1000\n"},
      {v2 + "/m/n/memory.current", "300\n"},
      {v2 + "/m/n/init.scope/cgroup.procs", self},
      {v2 + "/m/n/init.scope/memory.max", "900\n"},
      {v2 + "/m/n/init.scope/memory.current", "250\n"},
      {v2 + "/m/o/memory.max", "10\n"},
      {v2 + "/m/o/init.scope/cgroup.procs", others}},
     0,
     650},
    {"a mount root of one level up read after a longer one",
     {{"/proc/self/cgroup", "0::/\n"},
      {"/proc/self/mountinfo",
       "40 30 0:40 /../../../x /mnt/other rw - tmpfs tmpfs rw\n" + mount_above(1)},
      {v2 + "/a/cgroup.procs", self + "\n"},
      {v2 + "/a/memory.max", "500\n"}},
     0,
     500},
    {"listed only above, below or beside the depth: not found",
     {{"/proc/self/cgroup", "0::/\n"},
      {"/proc/self/mountinfo", mount_above(1)},
      {v2 + "/cgroup.procs", self + "\n"},
      {v2 + "/memory.max", "20\n"},
      {v2 + "/a/cgroup.procs", others},
      {v2 + "/a/memory.max", "10\n"},
      {v2 + "/a/b/cgroup.procs", self + "\n"},
      {v2 + "/a/b/memory.max", "30\n"}},
     0,
     none},
    {"sixteen hidden levels are searched",
     {{"/proc/self/cgroup", "0::/\n"},
      {"/proc/self/mountinfo", mount_above(16)},
      {v2 + hidden_chain(16) + "/cgroup.procs", self + "\n"},
      {v2 + hidden_chain(16) + "/memory.max", "100\n"}},
     0,
     100},
    {"seventeen are not",
     {{"/proc/self/cgroup", "0::/\n"},
      {"/proc/self/mountinfo", mount_above(17)},
      {v2 + hidden_chain(17) + "/cgroup.procs", self + "\n"},
      {v2 + hidden_chain(17) + "/memory.max", "100\n"}},
     0,
     none},
    {"a folder's name longer than the path above it",
     {{"/proc/self/cgroup", "0::/\n"},
      {"/proc/self/mountinfo", mount_above(1)},
      {v2 + "/" + std::string(200, 'g') + "/cgroup.procs", self + "\n"},
      {v2 + "/" + std::string(200, 'g') + "/memory.max", "70\n"}},
     0,
     70},
};

TEST(MemoryGroupRoom, LeastOverTheHierarchy)
{
    for (const group_case& c : group_cases) {
        // One tree per row, removed at the end of the loop's body: files left from the row before
        // could supply a limit that this row says is missing.
        const fixture_tree tree(c.files);
        EXPECT_EQ(room_below(tree.root(), c.machine_swap), c.room) << c.name;
    }
}

TEST(MemoryGroupRoom, InACgroupNamespace)
{
    for (const group_case& c : namespace_cases) {
        const fixture_tree tree(c.files);
        EXPECT_EQ(room_below(tree.root(), c.machine_swap), c.room) << c.name;
    }
}

// The groups found once are read afresh: their limits and usage as they are
// now, from the folder found, whatever /proc/self/cgroup says later.
TEST(MemoryGroupRoom, ReadAfreshInTheFolderFound)
{
    // The group lies two hidden levels down, so its folder can be known only through cgroup.procs;
    // /proc/self/cgroup alone gives just the root.
    const fixture_tree tree({{"/proc/self/cgroup", "0::/\n"},
                             {"/proc/self/mountinfo", mount_above(2)},
                             {v2 + "/a/b/cgroup.procs", self + "\n"},
                             {v2 + "/a/b/memory.max", "500\n"},
                             {v2 + "/a/b/memory.current", "100\n"}});
    memory_groups groups;
    find_group_folders(tree.root().c_str(), groups.v1, groups.v2);
    ASSERT_TRUE(groups.v2.found);
    EXPECT_EQ(memory_group_room(groups, 0), 400u);
    const fs::path folder = fs::path(tree.root()) / v2.substr(1) / "a/b";
    // Replaces the old contents, and the temporary stream is closed at the end of the statement,
    // so the usage read next is 300 and the room falls from 400 to 500 - 300 = 200.
    std::ofstream(folder / "memory.current") << "300\n";
    // Without this file and cgroup.procs a new search could not lead to the folder, so the 200
    // below can come only from the folder remembered.
    fs::remove(fs::path(tree.root()) / "proc/self/cgroup");
    fs::remove(folder / "cgroup.procs");
    EXPECT_EQ(memory_group_room(groups, 0), 200u);
    EXPECT_EQ(memory_group_room(groups, 0), 200u) << "the walk up leaves the folder found whole";
}

// The process searches for its own groups once, at its first sizing: each
// later sizing reads only their files.
TEST(MemoryGroupRoom, TheProcessSearchesOnce)
{
    // Makes sure the first sizing has happened, whichever tests ran before in this process, so
    // that the count read next already includes its search.
    storage_capacity();
    const int searches = group_folder_searches();
    EXPECT_GE(searches, 1);
    for (int i = 0; i < 3; ++i) storage_capacity();
    real_matrix matrix;
    // Setting a length sizes storage too, for a matrix as for a sequence, so these calls would
    // raise the count if a sizing searched again.
    set_length(matrix, 3, 3);
    real_sequence sequence;
    set_length(sequence, 3);
    EXPECT_EQ(group_folder_searches(), searches);
    EXPECT_EQ(&process_memory_groups(), &process_memory_groups());
}

// Room to commit is a limit only in mode 2 of overcommit_memory; in modes 0 and 1 the same meminfo
// must be passed over. A setting or accounting that cannot be read gives no limit instead of a
// room of 0, which would refuse all storage.
TEST(CommitRoom, OnlyUnderStrictOvercommit)
{
    // The kB of meminfo are 1024 bytes, so this leaves (1000 - 400) * 1024 = 614400 bytes
    // uncommitted. MemTotal comes first and must be passed over, and the blanks after the colons
    // differ in number.
    const std::string meminfo = "MemTotal: 8000 kB\nCommitLimit:  1000 kB\nCommitted_AS: 400 kB\n";
    // More is committed than the limit allows: unsigned 1000 - 1200 would wrap to a huge room,
    // where the expected remainder is 0.
    const std::string over = "MemTotal: 8000 kB\nCommitLimit:  1000 kB\nCommitted_AS: 1200 kB\n";
    struct commit_case {
        const char* name;
        file_list files;
        std::uint64_t room;
    };
    const commit_case cases[] = {
        {"heuristic overcommit",
         {{"/proc/sys/vm/overcommit_memory", "0\n"}, {"/proc/meminfo", meminfo}},
         none},
        {"overcommit always, no commit limit",
         {{"/proc/sys/vm/overcommit_memory", "1\n"}, {"/proc/meminfo", meminfo}},
         none},
        {"strict: the limit's rest and the heap's free bytes",
         {{"/proc/sys/vm/overcommit_memory", "2\n"}, {"/proc/meminfo", meminfo}},
         600 * 1024 + 5000},
        {"strict, all committed: what the heap holds still passes",
         {{"/proc/sys/vm/overcommit_memory", "2\n"}, {"/proc/meminfo", over}},
         5000},
        {"strict, no accounting to read", {{"/proc/sys/vm/overcommit_memory", "2\n"}}, none},
        {"no setting to read", {}, none},
    };
    for (const commit_case& c : cases) {
        const fixture_tree tree(c.files);
        // 5000 is passed as the heap's free bytes. They are added to the remainder because the
        // heap has already committed them and can hand them out without asking the system: 614400
        // + 5000.
        EXPECT_EQ(commit_room(tree.root().c_str(), 5000), c.room) << c.name;
    }
}

TEST(StorageCapacityBelow, StrictOvercommitCountsTheHeapsFreeBytes)
{
    const fixture_tree tree({{"/proc/sys/vm/overcommit_memory", "2\n"},
                             {"/proc/meminfo", "CommitLimit:  1000 kB\nCommitted_AS: 400 kB\n"}});
    const std::string root = tree.root();
    // A block given back to the heap, so that it holds some bytes free.
    std::free(std::malloc(100000));
    // fordblks is the total of free bytes in the heap. It is read just before the call it is
    // compared with, because an allocation between the two would change the figure and the
    // comparison is exact.
    const std::uint64_t heap_free = mallinfo2().fordblks;
    // The sanitizers' allocator reports no free bytes.
    if (heap_free == 0) GTEST_SKIP() << "the heap does not report its free bytes";
    // A default memory_groups has had no search, so no group's limit lowers the result.
    EXPECT_EQ(storage_capacity_below(root.c_str(), memory_groups{}), 600 * 1024 + heap_free);
}

} // namespace

namespace {

// The lines of a system file, read a buffer at a time: a line longer than the
// buffer is skipped whole, and the lines after it are still read.
bool collect_line(const char* line, void* lines)
{
    // The vector gets a copy of the line as a string; the pointer leads into a buffer that is used
    // again for later lines. The argument must be the address of such a vector, as nothing checks
    // the cast.
    static_cast<std::vector<std::string>*>(lines)->push_back(line);
    return true;
}

TEST(SystemFiles, LinesLongerThanTheBufferAreSkipped)
{
    // The long line is more than twice the buffer's 16 bytes, so its end has to be found over
    // several reads. The last line has no line end and must still be delivered.
    const fixture_tree tree({{"/lines", "short\n" + std::string(40, 'x') + "\nafter\nlast"}});
    // Must stay shorter than the line of 40 and longer than the others; with a larger buffer
    // nothing would be skipped and the expected list would not match.
    char buffer[16];
    std::vector<std::string> lines;
    ASSERT_TRUE(
        for_each_line(tree.root().c_str(), "/lines", buffer, sizeof buffer, collect_line, &lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"short", "after", "last"}));
}

} // namespace
