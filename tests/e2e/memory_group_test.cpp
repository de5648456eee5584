// Both programs in a memory control group of 300 MiB, as a container's limit
// confines them: requests beyond it end with the exhausted-storage report,
// not the kernel's out-of-memory killer; a run that fits ends normally. The
// test makes the group below its own and removes it afterwards; where it
// cannot (not root, no writable memory hierarchy) it is skipped.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "expected_output.h"
#include "run_program.h"

namespace {

// The edge tests find a group's edge by the sizing rule, which counts what
// the program itself takes. Under the sanitizers (their shadow memory and
// allocator) and under qemu (its own memory) the group counts more.
#if defined(UNDER_SANITIZERS)
#define SKIP_WHERE_THE_GROUP_COUNTS_MORE_THAN_THE_PROGRAM()                                        \
    GTEST_SKIP() << "the sanitizers' shadow memory and allocator, counted in the group, move "     \
                    "the edge outside the sizing rule"
#elif defined(UNDER_QEMU)
#define SKIP_WHERE_THE_GROUP_COUNTS_MORE_THAN_THE_PROGRAM()                                        \
    GTEST_SKIP() << "qemu's own memory, counted in the group, moves the edge outside the "         \
                    "sizing rule"
#else
#define SKIP_WHERE_THE_GROUP_COUNTS_MORE_THAN_THE_PROGRAM() static_cast<void>(0)
#endif

const std::string ormelin = ORMELIN_PATH;
const std::string vestaro = VESTARO_PATH;

// This process's memory group: its folder in cgroup v1's memory hierarchy,
// or cgroup v2's single one, found as the programs find it, and where that
// hierarchy is mounted.
struct memory_group {
    std::string folder, mount_point;
    bool version_2 = false;
};

memory_group own_memory_group(std::string& why_not)
{
    std::ifstream cgroup("/proc/self/cgroup");
    std::string line, v1_path, v2_path;
    bool v1 = false, v2 = false;
    while (std::getline(cgroup, line)) {
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        if (controllers.find(",memory,") != std::string::npos) {
            v1 = true;
            v1_path = line.substr(second + 1);
        } else if (line.compare(0, 3, "0::") == 0) {
            v2 = true;
            v2_path = line.substr(3);
        }
    }
    std::ifstream mountinfo("/proc/self/mountinfo");
    while (std::getline(mountinfo, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mount_point, field;
        fields >> id >> parent >> device >> root >> mount_point;
        while (fields >> field && field != "-") {
        }
        std::string type, source, options;
        fields >> type >> source >> options;
        const bool memory_v1 =
            type == "cgroup" && ("," + options + ",").find(",memory,") != std::string::npos;
        const std::string& path = memory_v1 ? v1_path : v2_path;
        if (!(memory_v1 && v1) && !(type == "cgroup2" && v2)) continue;
        if (root == "/") root = "";
        if (path.compare(0, root.size(), root) != 0) continue;
        return {mount_point + path.substr(root.size()), mount_point, !memory_v1};
    }
    why_not = "no memory control group hierarchy is mounted for this process";
    return {};
}

// A memory group of its own below this process's, limited to `bytes`.
class limited_group {
  public:
    explicit limited_group(std::uint64_t bytes)
    {
        const memory_group found = own_memory_group(why_not_);
        const std::string& own = found.folder;
        if (own.empty()) return;
        group_ = found;
        folder_ = own + "/e2e_limit_" + std::to_string(getpid());
        if (mkdir(folder_.c_str(), 0755) != 0) {
            why_not_ = "cannot make a group in " + own + ": " + std::strerror(errno);
            folder_.clear();
            return;
        }
        // v2 names the limit memory.max; v1 memory.limit_in_bytes, where the
        // limit of memory and swap together must not stay below it.
        for (const char* name : {"/memory.max", "/memory.limit_in_bytes"}) {
            std::ofstream limit(folder_ + name);
            if (!limit) continue;
            limit << bytes << std::flush;
            if (limit) {
                limited_ = true;
                break;
            }
        }
        if (!limited_) why_not_ = "the memory controller is not enabled in " + own;
    }
    ~limited_group()
    {
        if (!folder_.empty()) rmdir(folder_.c_str());
    }
    bool usable() const { return limited_; }
    const std::string& why_not() const { return why_not_; }
    const char* folder() const { return folder_.c_str(); }
    // The hierarchy that holds it.
    const memory_group& hierarchy() const { return group_; }

  private:
    memory_group group_;
    std::string folder_;
    std::string why_not_;
    bool limited_ = false;
};

TEST(MemoryGroupLimit, RequestsBeyondItAre203)
{
    const limited_group group(300u << 20);
    if (!group.usable()) GTEST_SKIP() << group.why_not();
    run_options confined;
    confined.memory_group = group.folder();

    const std::string prompts_a = "nombre de lignes de A : nombre de colonnes de A : ";
    const std::string out_of_memory = "EOutOfMemory: Out of memory";
    // The allocator's address, then the returns into SAISIE and main.
    const std::string sizing_a =
        exception_report(out_of_memory, {plain_line, ormelin_at("SAISIE", "set_length(M, L, C)"),
                                         ormelin_at("main", "SAISIE(A, LIGA, COLA)")});
    struct request {
        const std::string& program;
        std::string input, output, error;
        int exit_status;
    };
    const request requests[] = {
        // 800 MB of elements.
        {vestaro, "100000000\n", "Taille du tableau = ",
         run_time_error_report(203, {plain_line, vestaro_at("main", "set_length(T, N)")}), 203},
        // 3.2 GB of elements.
        {ormelin, "20000\n20000\n", prompts_a, sizing_a, 217},
        // Ten million rows of one element: 80 MB of reals, 480 MB in all
        // with each row's table entry and heap block.
        {ormelin, "10000000\n1\n", prompts_a, sizing_a, 217},
    };
    for (const request& q : requests) {
        const run_result r = run_program(q.program, q.input, confined);
        EXPECT_EQ(r.signal, 0) << q.input;
        EXPECT_EQ(r.output, q.output);
        EXPECT_EQ(mask_addresses(r.error), q.error);
        EXPECT_EQ(r.exit_status, q.exit_status);
    }

    // The product of 20000 rows of no columns and no rows of 20000 columns:
    // C is 20000 by 20000, 3.2 GB, refused when PRODUIT sizes it.
    const run_result product = run_program(ormelin, "20000\n0\n0\n20000\n", confined);
    const std::string before = "nombre de colonnes de B : " + lines({"Matrice"});
    ASSERT_GE(product.output.size(), before.size());
    EXPECT_EQ(product.output.substr(product.output.size() - before.size()), before);
    EXPECT_EQ(mask_addresses(product.error),
              exception_report(out_of_memory,
                               {plain_line, ormelin_at("PRODUIT", "set_length(C, LIGA, COLB)"),
                                ormelin_at("main", "C = PRODUIT(")}));
    EXPECT_EQ(product.exit_status, 217);
}

TEST(MemoryGroupLimit, ARunThatFitsEndsNormally)
{
    const limited_group group(300u << 20);
    if (!group.usable()) GTEST_SKIP() << group.why_not();
    run_options confined;
    confined.memory_group = group.folder();
    std::string input = "1000000\n";
    for (int i = 0; i < 1000000; ++i) input += std::to_string(i % 1000) + ".25\n";
    input += "\n";
    const run_result free_run = run_program(vestaro, input);
    const run_result r = run_program(vestaro, input, confined);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.output, free_run.output);
    EXPECT_EQ(free_run.exit_status, 0);
}

// Ormelin's dialogue for the product of a `rows` by `inner` matrix of ones and
// an `inner` by `columns` one: the input, and the output and error of each way
// the run may end, a normal end or the exhausted-storage report where A, B or
// C is sized.
struct ones_product {
    struct ending {
        std::string output, error;
        int exit_status;
    };
    std::string input;
    std::vector<ending> endings;

    ones_product(int rows, int inner, int columns)
    {
        const auto ones = [&](int count) {
            input.append(std::to_string(count) + "\n");
            return count;
        };
        const int a_elements = ones(rows) * ones(inner);
        for (int i = 0; i < a_elements; ++i) input.append("1\n");
        const int b_elements = ones(inner) * ones(columns);
        for (int i = 0; i < b_elements; ++i) input.append("1\n");
        input.append("\n");

        const auto matrix_lines = [](int count) {
            std::string text = lines({"Matrice"});
            for (int i = 0; i < count; ++i) text += lines({"Nouvelle Ligne"});
            return text;
        };
        const std::string prompts_a = "nombre de lignes de A : nombre de colonnes de A : ";
        const std::string prompts_b = "nombre de lignes de B : nombre de colonnes de B : ";
        const std::string a_read = prompts_a + matrix_lines(rows) + prompts_b;
        const std::string b_read = a_read + matrix_lines(inner);
        std::string row;
        for (int j = 0; j < columns; ++j) row += std::to_string(inner) + "   ";
        std::string product = b_read + lines({"Matrice"});
        for (int i = 0; i < rows; ++i) product += lines({row});

        const auto refused = [](const std::string& routine, const std::string& sizing,
                                const std::string& call) {
            return exception_report(
                "EOutOfMemory: Out of memory",
                {plain_line, ormelin_at(routine, sizing), ormelin_at("main", call)});
        };
        endings = {
            {product, "", 0},
            {prompts_a, refused("SAISIE", "set_length(M, L, C)", "SAISIE(A, LIGA, COLA)"), 217},
            {a_read, refused("SAISIE", "set_length(M, L, C)", "SAISIE(B, LIGB, COLB)"), 217},
            {b_read, refused("PRODUIT", "set_length(C, LIGA, COLB)", "C = PRODUIT("), 217},
        };
    }

    // The ending that `r` is, -1 for none.
    int ending_of(const run_result& r) const
    {
        for (std::size_t i = 0; i < endings.size(); ++i)
            if (r.signal == 0 && r.exit_status == endings[i].exit_status &&
                r.output == endings[i].output && mask_addresses(r.error) == endings[i].error)
                return static_cast<int>(i);
        return -1;
    }
};

// The product's own working storage, its packed panels (2.2 MB at most),
// goes through the same rule as the matrices: in groups from too small for
// the matrices (3 MB here) to large enough for the full panels, the product
// ends normally or with the exhausted-storage report where a matrix is
// sized, and is never killed; where the matrices fit but the full panels do
// not, it takes smaller panels and ends normally. Near the edge, what the
// process itself takes decides between the two: the edge is found to 16 KiB,
// and every run on the way ends one of the two ways.
TEST(MemoryGroupLimit, TheProductEndsNormallyOrReportsButIsNeverKilled)
{
    SKIP_WHERE_THE_GROUP_COUNTS_MORE_THAN_THE_PROGRAM();
    constexpr std::uint64_t kib = 1024, mib = kib * kib;
    const ones_product small(96, 256, 1024);
    const ones_product large(5800, 256, 1024);
    // The ending of a run of `product` in a group of `limit` bytes; -2 when no
    // group can be made.
    const auto run_in = [&](const ones_product& product, std::uint64_t limit) {
        const limited_group group(limit);
        if (!group.usable()) return -2;
        run_options confined;
        confined.memory_group = group.folder();
        const run_result r = run_program(ormelin, product.input, confined);
        const int ending = product.ending_of(r);
        EXPECT_EQ(r.signal, 0) << limit << " bytes";
        EXPECT_NE(ending, -1) << limit << " bytes: status " << r.exit_status << ", "
                              << r.output.size() << " bytes written, error:\n"
                              << r.error;
        return ending;
    };
    std::uint64_t refused = 3 * mib, ends = 4 * mib + 768 * kib;
    const int ending = run_in(small, ends);
    if (ending == -2) GTEST_SKIP() << limited_group(ends).why_not();
    EXPECT_EQ(ending, 0) << "the matrices and smaller panels fit";
    EXPECT_EQ(run_in(small, 8 * mib), 0) << "the full panels fit";
    EXPECT_GT(run_in(small, refused), 0) << "the matrices do not fit";
    EXPECT_GE(run_in(small, 4 * mib), 0);
    EXPECT_GE(run_in(large, 60 * mib), 0);
    while (ends - refused > 16 * kib) {
        const std::uint64_t limit = (ends + refused) / 2;
        const int at_limit = run_in(small, limit);
        ASSERT_GE(at_limit, 0);
        (at_limit == 0 ? ends : refused) = limit;
    }
}

// Ends the child with this status where its namespaces cannot be made.
constexpr int no_namespace = 125;

// The child in a cgroup namespace of its own, rooted at the group it joined.
void in_cgroup_namespace()
{
    if (unshare(CLONE_NEWCGROUP) != 0) _exit(no_namespace);
}

// Vestaro's normal run of size 3 and its 106 report, which a small stack
// must not change.
const char* const small_runs[] = {"3\n1\n2\n3\n\n", "abc\n"};

// The programs in a cgroup namespace made inside the limited group (between
// joining it and the program): they see their group as "/" and the memory
// hierarchy's mount as "/../../..", and find the group below the mount by the
// cgroup.procs that lists them.
TEST(MemoryGroupLimit, FoundInACgroupNamespace)
{
    const limited_group group(300u << 20);
    if (!group.usable()) GTEST_SKIP() << group.why_not();
    run_options confined;
    confined.memory_group = group.folder();
    confined.before_start = in_cgroup_namespace;
    if (run_program(vestaro, small_runs[0], confined).exit_status == no_namespace)
        GTEST_SKIP() << "cannot make a cgroup namespace";
    // `count` elements of 1, one per line: enough that a run left to touch
    // their storage would meet the kernel's out-of-memory killer.
    const auto ones = [](std::size_t count) {
        std::string text(2 * count, '\n');
        for (std::size_t i = 0; i < count; ++i) text[2 * i] = '1';
        return text;
    };

    const std::string sizing_a = exception_report(
        "EOutOfMemory: Out of memory", {plain_line, ormelin_at("SAISIE", "set_length(M, L, C)"),
                                        ormelin_at("main", "SAISIE(A, LIGA, COLA)")});
    const std::string sizing_t =
        run_time_error_report(203, {plain_line, vestaro_at("main", "set_length(T, N)")});
    struct request {
        const std::string& program;
        std::string input, output, error;
        int exit_status;
    };
    const request requests[] = {
        {ormelin, "10000000\n1\n" + ones(10000000),
         "nombre de lignes de A : nombre de colonnes de A : ", sizing_a, 217},
        {vestaro, "50000000\n" + ones(50000000), "Taille du tableau = ", sizing_t, 203},
        {vestaro, "100000000\n", "Taille du tableau = ", sizing_t, 203},
    };
    for (const request& q : requests) {
        const run_result r = run_program(q.program, q.input, confined);
        EXPECT_EQ(r.signal, 0) << q.input.substr(0, 12);
        // Cut a little past the expected text: a run that went on to read
        // the elements has written millions of prompts.
        EXPECT_EQ(r.output.substr(0, q.output.size() + 40), q.output);
        EXPECT_EQ(mask_addresses(r.error), q.error);
        EXPECT_EQ(r.exit_status, q.exit_status);
    }

    // A run that fits still ends normally: the room found is the group's.
    std::string input = "1000000\n";
    for (int i = 0; i < 1000000; ++i) input += std::to_string(i % 1000) + ".25\n";
    input += "\n";
    const run_result free_run = run_program(vestaro, input);
    const run_result r = run_program(vestaro, input, confined);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.output, free_run.output);

    // The search below the mount needs no more stack than the rest of a run.
    run_options small_stack = confined;
    small_stack.stack_limit = 40 * 1024;
    for (const char* input : small_runs) {
        const run_result free = run_program(vestaro, input);
        const run_result small = run_program(vestaro, input, small_stack);
        EXPECT_EQ(small.signal, 0) << input;
        EXPECT_EQ(small.exit_status, free.exit_status) << input;
        EXPECT_EQ(small.output, free.output) << input;
        EXPECT_EQ(mask_addresses(small.error), mask_addresses(free.error)) << input;
    }
}

// cgroup v1 in a group of 60 MiB whose child has no limit of its own, the
// programs in the child, where what they see of the hierarchy holds no level
// above the child: a cgroup namespace rooted at the child with the hierarchy
// mounted again inside it, or the child's folder bound over the hierarchy's
// mount. The parent's limit still counts (memory.stat's least limit over
// every level): requests beyond it are refused, not killed.
TEST(MemoryGroupLimit, ALimitAboveTheLevelsSeenCounts)
{
    const limited_group group(60u << 20);
    if (!group.usable()) GTEST_SKIP() << group.why_not();
    if (group.hierarchy().version_2)
        GTEST_SKIP() << "cgroup v2 shows no limit of the levels above those a process sees";
    const std::string child = std::string(group.folder()) + "/child";
    ASSERT_EQ(mkdir(child.c_str(), 0755), 0) << std::strerror(errno);
    // The mount point and the child's folder, as the child's set-ups use them
    // after fork: no allocation there.
    static std::string mount_point, child_folder;
    mount_point = group.hierarchy().mount_point;
    child_folder = child;
    const auto private_mounts = [] {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(no_namespace);
    };
    const auto mounted_again = [private_mounts] {
        if (unshare(CLONE_NEWCGROUP) != 0) _exit(no_namespace);
        private_mounts();
        if (umount2(mount_point.c_str(), MNT_DETACH) != 0 ||
            mount("cgroup", mount_point.c_str(), "cgroup", 0, "memory") != 0)
            _exit(no_namespace);
    };
    const auto child_bound = [private_mounts] {
        private_mounts();
        if (mount(child_folder.c_str(), mount_point.c_str(), nullptr, MS_BIND, nullptr) != 0)
            _exit(no_namespace);
    };

    const std::string sizing_a = exception_report(
        "EOutOfMemory: Out of memory", {plain_line, ormelin_at("SAISIE", "set_length(M, L, C)"),
                                        ormelin_at("main", "SAISIE(A, LIGA, COLA)")});
    const std::string sizing_t =
        run_time_error_report(203, {plain_line, vestaro_at("main", "set_length(T, N)")});
    const run_result free_run = run_program(vestaro, small_runs[0]);
    struct request {
        const std::string& program;
        std::string input, output, error;
        int exit_status;
    };
    const request requests[] = {
        // 80 MB of elements, 72 MB.
        {vestaro, "10000000\n", "Taille du tableau = ", sizing_t, 203},
        {ormelin, "3000\n3000\n", "nombre de lignes de A : nombre de colonnes de A : ", sizing_a,
         217},
        {vestaro, small_runs[0], free_run.output, "", 0},
    };
    const std::pair<const char*, std::function<void()>> set_ups[] = {
        {"mounted again in a namespace", mounted_again},
        {"the child's folder bound over the mount", child_bound},
    };
    run_options confined;
    confined.memory_group = child_folder.c_str();
    for (const auto& [name, set_up] : set_ups) {
        confined.before_start = set_up;
        for (const request& q : requests) {
            const run_result r = run_program(q.program, q.input, confined);
            if (r.exit_status == no_namespace) {
                rmdir(child.c_str());
                GTEST_SKIP() << "cannot make the namespaces of " << name;
            }
            EXPECT_EQ(r.signal, 0) << name << ": " << q.input.substr(0, 10);
            EXPECT_EQ(r.output, q.output) << name;
            EXPECT_EQ(mask_addresses(r.error), q.error) << name;
            EXPECT_EQ(r.exit_status, q.exit_status) << name;
        }
    }
    rmdir(child.c_str());
}

// Vestaro in a group of `limit` bytes, with `confined`'s standard output: the
// largest array that it accepts is read, averaged and written back to the
// end, not killed.
void accepted_at_the_edge_ends_normally(int limit, run_options confined)
{
    const limited_group group(limit);
    if (!group.usable()) GTEST_SKIP() << group.why_not();
    confined.memory_group = group.folder();
    // Every run on one processor: a group keeps charges in advance on each
    // processor that its processes ran on, which would move the edge down as
    // the runs go on.
    static cpu_set_t one_processor;
    CPU_ZERO(&one_processor);
    CPU_SET(sched_getcpu(), &one_processor);
    confined.before_start = [] { sched_setaffinity(0, sizeof one_processor, &one_processor); };
    // The largest size accepted: with no element to read after it, a size
    // accepted ends with 106, one refused with 203.
    int accepted = 0, refused = limit / 8;
    while (refused - accepted > 1) {
        const int size = accepted + (refused - accepted) / 2;
        const run_result r = run_program(vestaro, std::to_string(size) + "\n", confined);
        ASSERT_TRUE(r.exit_status == 106 || r.exit_status == 203) << size << ": " << r.exit_status;
        (r.exit_status == 106 ? accepted : refused) = size;
    }
    ASSERT_GT(accepted, limit / 16);
    // What the process itself takes moves the edge by some pages from run to
    // run: from the edge down, 32 KiB a step, the first run that is not
    // refused must end normally.
    std::string elements;
    for (int i = 0; i < accepted; ++i) elements += "1\n";
    elements += "\n";
    const std::string average = lines({"Moyenne =  1.0000000000000000E+000"});
    for (int size = accepted;; size -= 4096) {
        ASSERT_GT(size, accepted - (1 << 20) / 8) << "refused a megabyte below the edge";
        const run_result r = run_program(vestaro, std::to_string(size) + "\n" + elements, confined);
        EXPECT_EQ(r.signal, 0) << size << " elements";
        if (r.exit_status == 203) continue;
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.error, "");
        ASSERT_GE(r.output.size(), average.size());
        EXPECT_EQ(r.output.substr(r.output.size() - average.size()), average);
        break;
    }
}

// The kernel charges the buffer of a pipe to the group of the process that
// writes into it: here standard output is a pipe of 1 MiB whose reader lets
// it fill.
TEST(MemoryGroupLimit, AFullPipesBufferIsCountedAtTheEdge)
{
    SKIP_WHERE_THE_GROUP_COUNTS_MORE_THAN_THE_PROGRAM();
    run_options full_pipe;
    full_pipe.output = output_kind::full_pipe;
    full_pipe.output_pipe_size = 1 << 20;
    accepted_at_the_edge_ends_normally(16 << 20, full_pipe);
}

// The kernel charges a file's cache to the group too, with its records of
// the pages it dropped: here standard output is a regular file, 140 MB
// written.
TEST(MemoryGroupLimit, OutputToAFileAtTheEdge)
{
    SKIP_WHERE_THE_GROUP_COUNTS_MORE_THAN_THE_PROGRAM();
    run_options to_file;
    to_file.output = output_kind::regular_file;
    accepted_at_the_edge_ends_normally(32 << 20, to_file);
}

// Start-up takes little stack: under a limit of 40 KiB the programs end
// normally, and reports are whole.
TEST(SmallStack, NormalRunsAndReports)
{
    run_options small_stack;
    small_stack.stack_limit = 40 * 1024;
    const std::pair<const std::string&, std::string> runs[] = {
        {vestaro, small_runs[0]},
        {vestaro, small_runs[1]},
        {ormelin, "2\n2\n1\n2\n3\n4\n2\n1\n1\n1\n\n"},
        {ormelin, "2\nx\n"},
    };
    for (const auto& [program, input] : runs) {
        const run_result free = run_program(program, input);
        const run_result small = run_program(program, input, small_stack);
        EXPECT_EQ(small.signal, 0) << input;
        EXPECT_EQ(small.exit_status, free.exit_status) << input;
        EXPECT_EQ(small.output, free.output) << input;
        EXPECT_EQ(mask_addresses(small.error), mask_addresses(free.error)) << input;
    }
}

} // namespace
