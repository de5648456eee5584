// Whole-process runs: Ormelin with two 1000 by 1000 matrices and Vestaro with
// 10^6 elements, read from a file, standard output to /dev/null. Reported per
// run: wall time, the CPU time spent in the program (user) and in the kernel
// for its mandated reads and writes (system: one write per write statement,
// reads of 256 bytes), and the peak resident size. The inputs are written to
// files first, so that this process stays small: a child's peak resident size
// counts what it inherited before it started the program.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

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

void run_whole_process(benchmark::State& state, const std::string& program,
                       const std::string& input)
{
    run_options options;
    options.input_path = input.c_str();
    options.output = output_kind::dev_null;
    double user = 0, system = 0;
    long peak = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const run_result r = run_program(program, "", options);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(wall.count());
        if (r.exit_status != 0) state.SkipWithError("the program failed");
        user += r.user_seconds;
        system += r.system_seconds;
        peak = std::max(peak, r.peak_resident_kib);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["user_s"] = user / runs;
    state.counters["system_s"] = system / runs;
    state.counters["peak_rss_MiB"] = peak / 1024.0;
}

void ormelin_1000(benchmark::State& state)
{
    static const std::string input = matrices_file(1000);
    run_whole_process(state, ORMELIN_PATH, input);
}

void vestaro_1e6(benchmark::State& state)
{
    static const std::string input = array_file(1000000);
    run_whole_process(state, VESTARO_PATH, input);
}

} // namespace

BENCHMARK(ormelin_1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(vestaro_1e6)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
