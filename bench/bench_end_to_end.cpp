// Whole-process runs beside their floor: Ormelin with two 1024 by 1024
// matrices and Vestaro with 10^6 elements, read from a file, standard output
// to /dev/null. The floor has two parts: io_replay making the same run's reads
// (of 256 bytes) and writes (one per write statement, the same byte counts)
// and nothing else, the calls recorded once by tracing a run of the program;
// and the same job's computing done the plain competent way in memory
// (plain_jobs.h: std::from_chars, OpenBLAS, std::to_chars), checked against
// the output of that traced run.
//
// Each iteration runs the program, the replay, the replay through the C
// library and the computing part, in turn, so that all meet the same state of
// the machine; the iteration's time is the program's wall time. Reported
// beside it: the replay's wall time (replay_ms), the computing part's
// (compute_ms; its first round in the process, first_compute_ms, pays for
// fresh pages and OpenBLAS's buffers and is not counted), their sum
// (floor_ms) and the program's time over it (ratio,
// the goal's measure), the program's time over the replay's alone
// (replay_ratio), the replay making its calls through the C library
// (lib_replay_ms, lib_ratio), which pays a slow return after each call that
// the programs do not, the program's CPU time in its own code (user) and in
// the kernel (system), and its peak resident size. The computing part runs in
// a child of this process of its own, which loads OpenBLAS, reads the input
// into memory, and then alone is timed, in two rounds. This process stays
// small (the inputs
// are written to files, OpenBLAS is never loaded here): a child's peak
// resident size counts what it inherited before it started.
//
// Five rounds by default (minimum, median, maximum); on a shared machine, pin
// it:
//   taskset -c 13 bench_end_to_end
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "benchmark_rounds.h"
#include "io_trace.h"
#include "plain_jobs.h"
#include "run_program.h"

#ifdef HAVE_OPENBLAS
#include "openblas_rival.h"
#endif

namespace {

// This run's own folder for the inputs, the traces and the traced runs'
// output, so that runs of the benchmark side by side keep apart; removed at
// the end.
const std::string& scratch_folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/bench_end_to_end.XXXXXX";
        if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
        return std::string(name);
    }();
    return folder;
}

// Two n by n matrices of short decimals.
std::string matrices_file(int n)
{
    const std::string path = scratch_folder() + "/matrices_" + std::to_string(n);
    std::FILE* file = std::fopen(path.c_str(), "w");
    std::mt19937 random(1);
    std::uniform_real_distribution<double> value(-10, 10);
    for (int m = 0; m < 2; ++m) {
        std::fprintf(file, "%d\n%d\n", n, n);
        for (int i = 0; i < n * n; ++i) std::fprintf(file, "%.6g\n", value(random));
    }
    std::fputs("\n", file);
    std::fclose(file);
    return path;
}

// n elements of 17 significant digits.
std::string array_file(int n)
{
    const std::string path = scratch_folder() + "/array_" + std::to_string(n);
    std::FILE* file = std::fopen(path.c_str(), "w");
    std::mt19937 random(2);
    std::uniform_real_distribution<double> value(-1e6, 1e6);
    std::fprintf(file, "%d\n", n);
    for (int i = 0; i < n; ++i) std::fprintf(file, "%.17g\n", value(random));
    std::fputs("\n", file);
    std::fclose(file);
    return path;
}

// Runs the program under ptrace on `input`, standard output to the file
// `output` and standard error to /dev/null, and keeps every read of standard
// input and every write to standard output or error.
std::vector<io_call_run> record_io(const std::string& program, const std::string& input,
                                   const std::string& output)
{
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        dup2(open(input.c_str(), O_RDONLY), 0);
        dup2(open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open("/dev/null", O_WRONLY), 2);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC);
    std::vector<io_call_run> runs;
    bool in_call = false;
    int pass_signal = 0;
    for (;;) {
        ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(long{pass_signal}));
        pass_signal = 0;
        if (waitpid(child, &status, 0) < 0 || WIFEXITED(status) || WIFSIGNALED(status)) break;
        const int stop = WSTOPSIG(status);
        if (stop != (SIGTRAP | 0x80)) { // an event or a signal for the program
            if (stop != SIGTRAP) pass_signal = stop;
            continue;
        }
        in_call = !in_call;
        if (!in_call) continue;
        user_regs_struct registers{};
        ptrace(PTRACE_GETREGS, child, nullptr, &registers);
        const bool is_read = registers.orig_rax == SYS_read && registers.rdi == 0;
        const bool is_write =
            registers.orig_rax == SYS_write && (registers.rdi == 1 || registers.rdi == 2);
        if (!is_read && !is_write) continue;
        const io_call_run call{static_cast<std::uint8_t>(is_write),
                               static_cast<std::uint8_t>(registers.rdi), 0,
                               static_cast<std::uint32_t>(registers.rdx), 1};
        io_call_run* last = runs.empty() ? nullptr : &runs.back();
        if (last != nullptr && last->is_write == call.is_write &&
            last->descriptor == call.descriptor && last->byte_count == call.byte_count)
            ++last->repetitions;
        else
            runs.push_back(call);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the traced run of " + program + " failed");
    return runs;
}

// The trace of one run of `program` on `input`, in a file for io_replay; its
// output in the file `output`.
std::string trace_file(const std::string& program, const std::string& input,
                       const std::string& output, long& reads, long& writes)
{
    const std::vector<io_call_run> runs = record_io(program, input, output);
    reads = writes = 0;
    for (const io_call_run& run : runs) (run.is_write ? writes : reads) += run.repetitions;
    const std::string path = input + ".io_trace";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(runs.data(), sizeof(io_call_run), runs.size(), file);
    std::fclose(file);
    return path;
}

// Runs `work` in a child process and returns what it wrote back: a plain
// structure, sent through a pipe. The child leaves by _exit, past this
// process's destructors and the benchmark library's state.
template <class Report, class Work> Report in_child(Work work)
{
    int channel[2];
    if (pipe(channel) != 0) throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        close(channel[0]);
        const Report report = work();
        const bool sent = write(channel[1], &report, sizeof report) == sizeof report;
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    Report report{};
    const bool received = read(channel[0], &report, sizeof report) == sizeof report;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("a child of the benchmark failed");
    return report;
}

template <std::size_t size> void copy_text(char (&to)[size], const std::string& text)
{
    std::snprintf(to, size, "%s", text.c_str());
}

std::string file_text(const std::string& path)
{
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return text;
    char chunk[1 << 16];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, got);
    std::fclose(file);
    return text;
}

// The computing part of a run, done in a child: `job` on the bytes of the
// file `input`, checked against the program's output in the file `output`.
// It is timed as a loop of a benchmark times it: a first round, timed apart
// (first_seconds), gets OpenBLAS its buffers and maps the blocks' pages,
// which the C library's heap then hands to the next round, and the next
// round is the computing part's time.
struct plain_job_report {
    double seconds;
    double first_seconds;
    std::uint64_t output_bytes;
    char failure[400];
};

using plain_job = plain_job_result (*)(std::string_view input, std::string_view program_output);

plain_job_report run_plain_job(plain_job job, const std::string& input, const std::string& output)
{
    return in_child<plain_job_report>([&] {
        plain_job_report report{};
#ifdef HAVE_OPENBLAS
        if (!load_openblas()) {
            copy_text(report.failure, std::string("cannot load OpenBLAS: ") + dlerror());
            return report;
        }
#endif
        const std::string input_text = file_text(input);
        const std::string program_output = file_text(output);
        const plain_job_result first = job(input_text, program_output);
        const plain_job_result result = job(input_text, program_output);
        report.first_seconds = first.seconds;
        report.seconds = result.seconds;
        report.output_bytes = result.output_bytes;
        copy_text(report.failure, first.failure + result.failure);
        return report;
    });
}

double wall_seconds(const std::string& program, const run_options& options, run_result& result)
{
    const auto start = std::chrono::steady_clock::now();
    result = run_program(program, "", options);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    return wall.count();
}

void run_beside_floor(benchmark::State& state, const std::string& program, const std::string& input,
                      plain_job job)
{
    // Traced once per program, not once per repetition: the trace takes longer
    // than the runs.
    struct recorded {
        std::string path, output;
        long reads = 0, writes = 0;
    };
    static std::vector<std::pair<std::string, recorded>> traces;
    auto known = std::find_if(traces.begin(), traces.end(),
                              [&](const auto& entry) { return entry.first == program; });
    if (known == traces.end()) {
        recorded trace;
        trace.output = input + ".output";
        trace.path = trace_file(program, input, trace.output, trace.reads, trace.writes);
        traces.emplace_back(program, trace);
        known = traces.end() - 1;
    }
    const long reads = known->second.reads, writes = known->second.writes;
    setenv(io_trace_variable, known->second.path.c_str(), 1);
    run_options options;
    options.input_path = input.c_str();
    options.output = output_kind::dev_null;
    double program_total = 0, replay_total = 0, library_replay_total = 0, compute_total = 0;
    double first_compute_total = 0;
    double user = 0, system = 0;
    long peak = 0;
    for (auto _ : state) {
        run_result r, replay;
        const double program_wall = wall_seconds(program, options, r);
        const double replay_wall = wall_seconds(IO_REPLAY_PATH, options, replay);
        setenv("IO_REPLAY_LIBRARY_CALLS", "1", 1);
        run_result library_replay;
        const double library_replay_wall = wall_seconds(IO_REPLAY_PATH, options, library_replay);
        unsetenv("IO_REPLAY_LIBRARY_CALLS");
        const plain_job_report compute = run_plain_job(job, input, known->second.output);
        state.SetIterationTime(program_wall);
        if (r.exit_status != 0 || replay.exit_status != 0 || library_replay.exit_status != 0)
            fail_benchmark(state, "a run failed");
        if (compute.failure[0] != '\0') fail_benchmark(state, compute.failure);
        compute_total += compute.seconds;
        first_compute_total += compute.first_seconds;
        program_total += program_wall;
        replay_total += replay_wall;
        library_replay_total += library_replay_wall;
        user += r.user_seconds;
        system += r.system_seconds;
        peak = std::max(peak, r.peak_resident_kib);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["replay_ms"] = 1e3 * replay_total / runs;
    state.counters["compute_ms"] = 1e3 * compute_total / runs;
    state.counters["first_compute_ms"] = 1e3 * first_compute_total / runs;
    state.counters["floor_ms"] = 1e3 * (replay_total + compute_total) / runs;
    state.counters["ratio"] = program_total / (replay_total + compute_total);
    state.counters["replay_ratio"] = program_total / replay_total;
    state.counters["lib_replay_ms"] = 1e3 * library_replay_total / runs;
    state.counters["lib_ratio"] = program_total / library_replay_total;
    state.counters["user_s"] = user / runs;
    state.counters["system_s"] = system / runs;
    state.counters["peak_rss_MiB"] = peak / 1024.0;
    state.counters["reads"] = static_cast<double>(reads);
    state.counters["writes"] = static_cast<double>(writes);
}

void ormelin_1024(benchmark::State& state)
{
    static const std::string input = matrices_file(1024);
    run_beside_floor(state, ORMELIN_PATH, input, ormelin_plain_job);
}

void vestaro_1e6(benchmark::State& state)
{
    static const std::string input = array_file(1000000);
    run_beside_floor(state, VESTARO_PATH, input, vestaro_plain_job);
}

} // namespace

BENCHMARK(ormelin_1024)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->ComputeStatistics("min", round_minimum)
    ->ComputeStatistics("max", round_maximum);
BENCHMARK(vestaro_1e6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->ComputeStatistics("min", round_minimum)
    ->ComputeStatistics("max", round_maximum);

int main(int argc, char** argv)
{
#ifdef HAVE_OPENBLAS
    // The kernel that OpenBLAS picks here, from a child that loads it as the
    // computing parts do.
    struct openblas_probe {
        int threads;
        char core[64];
        char failure[256];
    };
    const auto probe = in_child<openblas_probe>([] {
        openblas_probe found{};
        if (!load_openblas())
            copy_text(found.failure, dlerror());
        else {
            found.threads = openblas.get_num_threads();
            copy_text(found.core, openblas.corename());
        }
        return found;
    });
    if (probe.failure[0] != '\0') {
        std::fprintf(stderr, "bench_end_to_end: cannot load %s: %s\n", OPENBLAS_PATH,
                     probe.failure);
        return 1;
    }
    add_openblas_context(probe.core, probe.threads);
#endif
    const int status = run_benchmark_rounds(argc, argv, true);
    std::filesystem::remove_all(scratch_folder());
    return status;
}
