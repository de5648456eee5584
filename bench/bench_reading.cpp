// Numbers read through an input channel as the programs read them: a
// read_real (or read_integer) and a skip_line per line, each followed by the
// statement's check, from a file in the page cache, so that every fill is one
// system read of 256 bytes. Beside it, the same file read 256 bytes at a time
// and converted line by line with std::from_chars, and the reads alone.
// Items are numbers read.
//
// Five rounds in random order by default; on a shared machine, pin it:
//   taskset -c 13 bench_reading
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "benchmark_rounds.h"
#include "console/io_result.h"
#include "console/text_input.h"
#include "failure/program_stops.h"

namespace {

constexpr int line_count = 100000;

enum class line_kind { printf_6f, printf_6g, printf_17g, integer };

// A file of line_count numbers, one a line, as the programs' inputs hold them;
// named by the process, so that runs at the same time keep their own, and
// removed once open.
int number_file(line_kind kind)
{
    const std::string path = "/tmp/bench_reading_" + std::to_string(getpid()) + "_" +
                             std::to_string(static_cast<int>(kind));
    std::FILE* file = std::fopen(path.c_str(), "w");
    std::mt19937 random(3);
    std::uniform_real_distribution<double> small(-10, 10), medium(-1000, 1000), large(-1e6, 1e6);
    for (int i = 0; i < line_count; ++i) {
        if (kind == line_kind::printf_6f)
            std::fprintf(file, "%.6f\n", medium(random));
        else if (kind == line_kind::printf_6g)
            std::fprintf(file, "%.6g\n", small(random));
        else if (kind == line_kind::printf_17g)
            std::fprintf(file, "%.17g\n", large(random));
        else
            std::fprintf(file, "%u\n", static_cast<unsigned>(random() % 100000));
    }
    std::fclose(file);
    const int descriptor = open(path.c_str(), O_RDONLY);
    unlink(path.c_str());
    return descriptor;
}

void channel_reads(benchmark::State& state, line_kind kind)
{
    const int file = number_file(kind);
    TextChannel channel;
    double sum = 0;
    for (auto _ : state) {
        lseek(file, 0, SEEK_SET);
        open_channel(channel, file, channel_mode::input);
        for (int i = 0; i < line_count; ++i) {
            sum += kind == line_kind::integer ? static_cast<double>(read_integer(channel))
                                              : read_real(channel);
            check_io_result();
            skip_line(channel);
            check_io_result();
        }
    }
    benchmark::DoNotOptimize(sum);
    close(file);
    state.SetItemsProcessed(state.iterations() * line_count);
}

// The standard library's way: 256-byte reads, each complete line converted
// with std::from_chars, a line cut by the fill's end kept for the next.
void from_chars_reads(benchmark::State& state, line_kind kind)
{
    const int file = number_file(kind);
    char buffer[256 + 64];
    double sum = 0;
    for (auto _ : state) {
        lseek(file, 0, SEEK_SET);
        std::size_t kept = 0;
        for (;;) {
            const ssize_t got = read(file, buffer + kept, 256);
            if (got <= 0) break;
            const char* next = buffer;
            const char* const end = buffer + kept + got;
            for (;;) {
                const char* line_end = std::find(next, end, '\n');
                if (line_end == end) break;
                if (kind == line_kind::integer) {
                    std::int64_t value = 0;
                    std::from_chars(next, line_end, value);
                    sum += static_cast<double>(value);
                } else {
                    double value = 0;
                    std::from_chars(next, line_end, value);
                    sum += value;
                }
                next = line_end + 1;
            }
            kept = static_cast<std::size_t>(end - next);
            std::copy(next, end, buffer);
        }
    }
    benchmark::DoNotOptimize(sum);
    close(file);
    state.SetItemsProcessed(state.iterations() * line_count);
}

// The 256-byte reads alone: the floor of both.
void reads_alone(benchmark::State& state, line_kind kind)
{
    const int file = number_file(kind);
    char buffer[256];
    for (auto _ : state) {
        lseek(file, 0, SEEK_SET);
        while (read(file, buffer, sizeof buffer) > 0) benchmark::DoNotOptimize(buffer);
    }
    close(file);
    state.SetItemsProcessed(state.iterations() * line_count);
}

} // namespace

#define READING_BENCHMARK(routine, kind)                                                           \
    BENCHMARK_CAPTURE(routine, kind, line_kind::kind)                                              \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->ComputeStatistics("min", round_minimum)                                                  \
        ->ComputeStatistics("max", round_maximum)
#define READING_BENCHMARKS(kind)                                                                   \
    READING_BENCHMARK(channel_reads, kind);                                                        \
    READING_BENCHMARK(from_chars_reads, kind);                                                     \
    READING_BENCHMARK(reads_alone, kind)

READING_BENCHMARKS(printf_6f);
READING_BENCHMARKS(printf_6g);
READING_BENCHMARKS(printf_17g);
READING_BENCHMARKS(integer);

int main(int argc, char** argv)
{
    return run_benchmark_rounds(argc, argv, true);
}
