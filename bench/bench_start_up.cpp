// Normal starts of the installed Vestaro (stripped, its debug file in
// .debug/) with a large file at the debug place: a start reads nothing of
// the debug file, so a 63 MiB one there must cost nothing.
//
// Each iteration runs, in turn, a short normal run (one element, then Enter)
// with the program's own debug file in .debug/ and the same run with that
// file padded with zeros to 63 MiB; the iteration's time is the first run's
// wall time, and beside it large_ms, the second's, and ratio, the second's
// over the first's. The programs come from the build's stripped/ folder, or
// from the folder that START_UP_PROGRAMS names (another build's, to compare).
//
// Five rounds by default (minimum, median, maximum); on a shared machine, pin
// it:
//   taskset -c 13 bench_start_up
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "benchmark_rounds.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

// An installed Vestaro in a folder of its own, its debug file of `size`
// bytes: its own, then zeros.
fs::path install_vestaro(const fs::path& into, std::uintmax_t size)
{
    const char* other = std::getenv("START_UP_PROGRAMS");
    const fs::path programs = other != nullptr ? fs::path(other) : fs::path(STRIPPED_FOLDER);
    fs::create_directories(into / ".debug");
    fs::copy_file(programs / "Vestaro", into / "Vestaro", fs::copy_options::overwrite_existing);
    const fs::path debug_file = into / ".debug" / "Vestaro.debug";
    fs::copy_file(programs / ".debug" / "Vestaro.debug", debug_file,
                  fs::copy_options::overwrite_existing);
    if (size > fs::file_size(debug_file)) fs::resize_file(debug_file, size);
    return into / "Vestaro";
}

double wall_seconds(const fs::path& program, run_result& r)
{
    const auto start = std::chrono::steady_clock::now();
    r = run_program(program.string(), "1\n5\n\n");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void vestaro_start(benchmark::State& state)
{
    char name[] = "/tmp/bench_start_up_XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("no temporary folder");
    const fs::path folder = name;
    const fs::path own = install_vestaro(folder / "own", 0);
    const fs::path large = install_vestaro(folder / "large", std::uintmax_t{63} << 20);
    double own_total = 0, large_total = 0;
    for (auto _ : state) {
        run_result r, with_large;
        const double own_wall = wall_seconds(own, r);
        const double large_wall = wall_seconds(large, with_large);
        if (r.exit_status != 0 || with_large.exit_status != 0 || r.output != with_large.output)
            fail_benchmark(state, "a run failed");
        state.SetIterationTime(own_wall);
        own_total += own_wall;
        large_total += large_wall;
    }
    state.counters["large_ms"] = 1e3 * large_total / static_cast<double>(state.iterations());
    state.counters["ratio"] = large_total / own_total;
    fs::remove_all(folder);
}

} // namespace

BENCHMARK(vestaro_start)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->ComputeStatistics("min", round_minimum)
    ->ComputeStatistics("max", round_maximum);

int main(int argc, char** argv)
{
    return run_benchmark_rounds(argc, argv, false);
}
