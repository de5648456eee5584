// The common main of the benchmarks that run in rounds: the processor among
// the context lines, then five rounds of each benchmark, with only the
// aggregates (min, median, max) reported; in random order when
// `random_order`. Flags on the command line come after these and win. The
// status is 1 when a benchmark failed.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "processor_context.h"

// Set when a benchmark's run or result check fails, so that the process ends
// with status 1 and not only with the library's error line.
inline bool a_benchmark_failed = false;

inline void fail_benchmark(benchmark::State& state, const char* why)
{
    a_benchmark_failed = true;
    state.SkipWithError(why);
}

// The fastest and the slowest round, beside the median:
// ->ComputeStatistics("min", round_minimum)->ComputeStatistics("max", round_maximum).
inline double round_minimum(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

inline double round_maximum(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

inline int run_benchmark_rounds(int argc, char** argv, bool random_order)
{
    add_processor_context();
    std::vector<char*> arguments(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    arguments.insert(arguments.begin() + 1, {repetitions, aggregates});
    if (random_order) arguments.insert(arguments.begin() + 3, interleaving);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return a_benchmark_failed ? 1 : 0;
}
