// Whole-process runs beside their floor: Ormelin with two 1024 by 1024
// matrices and Vestaro with 10^6 elements, read from a file, standard output
// to /dev/null. The floor is io_replay making the same run's reads (of 256
// bytes) and writes (one per write statement, the same byte counts) and
// nothing else; the calls are recorded once, by tracing a run of the program.
//
// Each iteration runs the program and then the replay; the iteration's time is
// the program's wall time. Reported beside it: the replay's wall time, the
// ratio of the two (the goal's measure), the same for the replay making its
// calls through the C library (lib_replay_ms, lib_ratio), which pays a slow
// return after each call that the programs do not, the program's CPU time in its own
// code (user) and in the kernel (system), and its peak resident size. The
// inputs are written to files first, so that this process stays small: a
// child's peak resident size counts what it inherited before it started.
//
// Five rounds by default (minimum, median, maximum); on a shared machine, pin
// it:
//   taskset -c 13 bench_end_to_end
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "benchmark_rounds.h"
#include "io_trace.h"
#include "run_program.h"

namespace {

// Two n by n matrices of short decimals.
std::string matrices_file(int n)
{
    const std::string path = "/tmp/bench_end_to_end_matrices_" + std::to_string(n);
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
    const std::string path = "/tmp/bench_end_to_end_array_" + std::to_string(n);
    std::FILE* file = std::fopen(path.c_str(), "w");
    std::mt19937 random(2);
    std::uniform_real_distribution<double> value(-1e6, 1e6);
    std::fprintf(file, "%d\n", n);
    for (int i = 0; i < n; ++i) std::fprintf(file, "%.17g\n", value(random));
    std::fputs("\n", file);
    std::fclose(file);
    return path;
}

// Runs the program under ptrace on `input`, output to /dev/null, and keeps
// every read of standard input and every write to standard output or error.
std::vector<io_call_run> record_io(const std::string& program, const std::string& input)
{
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        dup2(open(input.c_str(), O_RDONLY), 0);
        dup2(open("/dev/null", O_WRONLY), 1);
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

// The trace of one run of `program` on `input`, in a file for io_replay.
std::string trace_file(const std::string& program, const std::string& input, long& reads,
                       long& writes)
{
    const std::vector<io_call_run> runs = record_io(program, input);
    reads = writes = 0;
    for (const io_call_run& run : runs) (run.is_write ? writes : reads) += run.repetitions;
    const std::string path = input + ".io_trace";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(runs.data(), sizeof(io_call_run), runs.size(), file);
    std::fclose(file);
    return path;
}

double wall_seconds(const std::string& program, const run_options& options, run_result& result)
{
    const auto start = std::chrono::steady_clock::now();
    result = run_program(program, "", options);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    return wall.count();
}

void run_beside_replay(benchmark::State& state, const std::string& program,
                       const std::string& input)
{
    // Traced once per program, not once per repetition: the trace takes longer
    // than the runs.
    struct recorded {
        std::string path;
        long reads = 0, writes = 0;
    };
    static std::vector<std::pair<std::string, recorded>> traces;
    auto known = std::find_if(traces.begin(), traces.end(),
                              [&](const auto& entry) { return entry.first == program; });
    if (known == traces.end()) {
        recorded trace;
        trace.path = trace_file(program, input, trace.reads, trace.writes);
        traces.emplace_back(program, trace);
        known = traces.end() - 1;
    }
    const long reads = known->second.reads, writes = known->second.writes;
    setenv(io_trace_variable, known->second.path.c_str(), 1);
    run_options options;
    options.input_path = input.c_str();
    options.output = output_kind::dev_null;
    double program_total = 0, replay_total = 0, library_replay_total = 0, user = 0, system = 0;
    long peak = 0;
    for (auto _ : state) {
        run_result r, replay;
        const double program_wall = wall_seconds(program, options, r);
        const double replay_wall = wall_seconds(IO_REPLAY_PATH, options, replay);
        setenv("IO_REPLAY_LIBRARY_CALLS", "1", 1);
        run_result library_replay;
        const double library_replay_wall = wall_seconds(IO_REPLAY_PATH, options, library_replay);
        unsetenv("IO_REPLAY_LIBRARY_CALLS");
        state.SetIterationTime(program_wall);
        if (r.exit_status != 0 || replay.exit_status != 0 || library_replay.exit_status != 0)
            state.SkipWithError("a run failed");
        program_total += program_wall;
        replay_total += replay_wall;
        library_replay_total += library_replay_wall;
        user += r.user_seconds;
        system += r.system_seconds;
        peak = std::max(peak, r.peak_resident_kib);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["replay_ms"] = 1e3 * replay_total / runs;
    state.counters["ratio"] = program_total / replay_total;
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
    run_beside_replay(state, ORMELIN_PATH, input);
}

void vestaro_1e6(benchmark::State& state)
{
    static const std::string input = array_file(1000000);
    run_beside_replay(state, VESTARO_PATH, input);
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
    return run_benchmark_rounds(argc, argv, false);
}
