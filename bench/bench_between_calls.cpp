// What work costs when it runs between system calls, against the same work in
// a tight loop in memory, the way the floor of bench_end_to_end times its
// computing part. The job is Vestaro's on 10^6 elements (the same `%.17g`
// tokens as bench_end_to_end's input, held in memory), in its two passes: per
// element the prompt "valeur numero I = " with the index, and the token
// parsed; then the prompt again with the element's text and the line's end.
// The work of an element comes in two kinds: std (std::from_chars, and
// std::to_chars for the index and scientific with 16 digits for the value, as
// plain_jobs.cpp does) and ours (parse_real, write_decimal_digits,
// default_real_text, as the program does).
//
// The calls are the program's: one write of the prompt to /dev/null, one
// 256-byte read from a file whenever the program's buffer would run out
// (before the elements whose token ends past the bytes read, about one in 13),
// and one write of the element's line; made by the system call instruction in
// the loop, as io_replay makes them.
//
// Each iteration runs five ways of the job in turn, a block of elements at a
// time (below), so that all meet the same state of the machine: the calls
// alone (calls_ns, per element); std alone (std_ns); ours alone (ours_ns);
// the calls with std between (their time less the calls', std_between_ns)
// and the calls with ours between (ours_between_ns). The
// iteration's time is that of the calls with ours between, the program's
// way. Ratios: std_penalty and ours_penalty, the work between the calls over
// the same work alone; floor_method_ratio, the calls with std between over
// the calls plus std alone (the floor's sum); ours_floor_ratio, the calls
// with ours between over the same floor; and budget_ns, what a program held
// to 0.95 times that floor has per element for all its work once it has paid
// the calls, 0.95 (calls + std) - calls. The doubles that each way parsed
// are compared with std alone's after each iteration, to the bit.
//
// Five rounds by default (minimum, median, maximum); pin it:
//   taskset -c 12 bench_between_calls
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "base/digit_words.h"
#include "numbers/real_token.h"
#include "platform/fp_control.h"
#include "real_text/real_text.h"

#include "benchmark_rounds.h"
#include "system_call.h" // the platform's, as the programs make their calls

namespace {

constexpr std::size_t element_count = 1000000;
constexpr std::size_t read_size = 256; // the programs' input buffer
// The calls alone write what a prompt and a line of the middle indices hold
// (/dev/null takes any count alike).
constexpr std::size_t prompt_size = 23, line_size = 48;

// The input as Vestaro reads it (the size, then one element a line, as
// bench_end_to_end's array_file writes it), in memory and in a file for the
// reads, with where each token starts and which elements a read comes before.
struct array_input {
    std::string text;
    std::vector<std::uint32_t> starts; // token i is [starts[i], starts[i + 1] - 1)
    std::vector<std::uint8_t> read_before;
    std::size_t reads = 0;
    // The text in a file, for the reads: a place in it for each way with calls.
    int files[3] = {};
    int sink = -1; // /dev/null, for the writes
};

const array_input& input()
{
    static const array_input in = [] {
        array_input made;
        std::mt19937 random(2);
        std::uniform_real_distribution<double> value(-1e6, 1e6);
        made.text = std::to_string(element_count) + "\n";
        char token[32];
        for (std::size_t i = 0; i < element_count; ++i) {
            made.starts.push_back(static_cast<std::uint32_t>(made.text.size()));
            made.text.append(token, static_cast<std::size_t>(std::snprintf(
                                        token, sizeof token, "%.17g\n", value(random))));
        }
        made.starts.push_back(static_cast<std::uint32_t>(made.text.size()));
        made.text += "\n";

        // The first read takes the size's line; an element's read comes when
        // its token and line end run past what the reads have taken.
        std::size_t taken = read_size;
        made.reads = 1;
        for (std::size_t i = 0; i < element_count; ++i) {
            const bool read = made.starts[i + 1] > taken;
            if (read) taken += read_size;
            made.read_before.push_back(read);
            made.reads += read;
        }

        char path[] = "/tmp/bench_between_calls.XXXXXX";
        const int file = mkstemp(path);
        if (file < 0 || write(file, made.text.data(), made.text.size()) !=
                            static_cast<ssize_t>(made.text.size()))
            throw std::runtime_error("cannot write the input file");
        close(file);
        for (int& reader : made.files) {
            reader = open(path, O_RDONLY);
            if (reader < 0) throw std::runtime_error("cannot open the input file");
        }
        unlink(path); // the open descriptors keep it
        made.sink = open("/dev/null", O_WRONLY);
        if (made.sink < 0) throw std::runtime_error("cannot open /dev/null");
        return made;
    }();
    return in;
}

enum class work { none, std_library, ours };

// A line's bytes, built in place, then written or only kept from the
// optimiser (the bytes a write would send).
struct line_text {
    char bytes[128];
    std::size_t length = 0;

    void put(std::string_view text)
    {
        std::memcpy(bytes + length, text.data(), text.size());
        length += text.size();
    }
    char* end() { return bytes + length; }
};

template <work kind> void put_index(line_text& line, std::size_t i)
{
    line.put("valeur numero ");
    if constexpr (kind == work::std_library)
        line.length = static_cast<std::size_t>(std::to_chars(line.end(), line.end() + 20, i).ptr -
                                               line.bytes);
    else
        line.length += static_cast<std::size_t>(write_decimal_digits(line.end(), i));
    line.put(" = ");
}

template <bool calls> void send(const array_input& in, line_text& line, std::size_t bytes)
{
    if constexpr (calls) {
        system_call(system_call_write, in.sink, line.bytes, bytes);
    } else {
        benchmark::DoNotOptimize(line.bytes);
        benchmark::ClobberMemory();
    }
}

// One of the five ways of the job: its own descriptor for the reads (its
// place in the file), where its values go, and its time so far.
struct job_state {
    int file = -1;
    double* values = nullptr;
    double seconds = 0;
    char buffer[read_size];
};

// Elements `begin` to `end` of the pass `second` or the first, with `kind`'s
// work, and the calls when `calls`; adds the time taken to the job's.
template <bool calls, work kind>
void run_block(const array_input& in, job_state& job, bool second, std::size_t begin,
               std::size_t end)
{
    const char* const text = in.text.data();
    double* const values = job.values;
    line_text line{};
    const auto start = std::chrono::steady_clock::now();
    if (calls && !second && begin == 0)
        system_call(system_call_read, job.file, job.buffer, read_size);
    for (std::size_t i = begin; i < end && !second; ++i) {
        line.length = 0;
        if constexpr (kind != work::none) put_index<kind>(line, i);
        send<calls>(in, line, calls && kind == work::none ? prompt_size : line.length);
        if (calls && in.read_before[i])
            system_call(system_call_read, job.file, job.buffer, read_size);
        const char* const token = text + in.starts[i];
        const char* const token_end = text + in.starts[i + 1] - 1;
        if constexpr (kind == work::std_library)
            std::from_chars(token, token_end, values[i]);
        else if constexpr (kind == work::ours)
            parse_real(std::string_view(token, static_cast<std::size_t>(token_end - token)),
                       values[i]);
    }
    for (std::size_t i = begin; i < end && second; ++i) {
        line.length = 0;
        if constexpr (kind != work::none) put_index<kind>(line, i);
        if constexpr (kind == work::std_library) {
            line.length =
                static_cast<std::size_t>(std::to_chars(line.end(), line.end() + 32, values[i],
                                                       std::chars_format::scientific, 16)
                                             .ptr -
                                         line.bytes);
        } else if constexpr (kind == work::ours) {
            const short_text t = default_real_text(values[i]);
            line.put(t.view());
        }
        if constexpr (kind != work::none) line.put("\r\n");
        send<calls>(in, line, calls && kind == work::none ? line_size : line.length);
    }
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(values);
    benchmark::ClobberMemory();
    job.seconds += taken.count();
}

// The five ways take turns a block of elements at a time, within each pass,
// so that a change of the machine's load (other work, frequency) falls on all
// of them alike rather than on whichever ran in that half second; in an order
// drawn afresh for each block, so that none always runs first or after the
// same other (a block starts in the state the one before left: after calls,
// cold). A block of 1000 elements is long enough for that start to fade: at
// 100 the work alone reads slower, as if between calls itself.
constexpr std::size_t block_size = 1000;

using block_runner = void (*)(const array_input&, job_state&, bool, std::size_t, std::size_t);

void vestaro_between_calls(benchmark::State& state)
{
    const array_input& in = input();
    job_state calls_alone, std_alone, ours_alone, std_between, ours_between;
    // Each way that parses keeps its own values, checked against std alone's.
    std::vector<double> values[4];
    job_state* const parsing[] = {&std_alone, &ours_alone, &std_between, &ours_between};
    for (int k = 0; k < 4; ++k) {
        values[k].resize(element_count);
        parsing[k]->values = values[k].data();
    }
    calls_alone.file = in.files[0];
    std_between.file = in.files[1];
    ours_between.file = in.files[2];
    struct way {
        block_runner run;
        job_state* job;
    };
    way ways[] = {{run_block<true, work::none>, &calls_alone},
                  {run_block<false, work::std_library>, &std_alone},
                  {run_block<false, work::ours>, &ours_alone},
                  {run_block<true, work::std_library>, &std_between},
                  {run_block<true, work::ours>, &ours_between}};
    std::mt19937 order(5);
    for (auto _ : state) {
        const double program_before = ours_between.seconds;
        for (job_state* job : {&calls_alone, &std_between, &ours_between})
            lseek(job->file, 0, SEEK_SET);
        for (const bool second : {false, true}) {
            for (std::size_t begin = 0; begin < element_count; begin += block_size) {
                std::shuffle(std::begin(ways), std::end(ways), order);
                for (const way& w : ways) w.run(in, *w.job, second, begin, begin + block_size);
            }
        }
        state.SetIterationTime(ours_between.seconds - program_before);
        const auto differs = [&](int k) {
            return std::memcmp(values[0].data(), values[k].data(),
                               element_count * sizeof(double)) != 0;
        };
        if (differs(1) || differs(2) || differs(3)) {
            fail_benchmark(state, "parse_real and std::from_chars differ on a token");
            break;
        }
    }
    const double per_element = 1e9 / (static_cast<double>(state.iterations()) * element_count);
    const double calls = calls_alone.seconds;
    const double floor = calls + std_alone.seconds;
    const double std_work = std_between.seconds - calls, our_work = ours_between.seconds - calls;
    state.counters["calls_ns"] = calls * per_element;
    state.counters["std_ns"] = std_alone.seconds * per_element;
    state.counters["ours_ns"] = ours_alone.seconds * per_element;
    state.counters["std_between_ns"] = std_work * per_element;
    state.counters["ours_between_ns"] = our_work * per_element;
    state.counters["std_penalty"] = std_work / std_alone.seconds;
    state.counters["ours_penalty"] = our_work / ours_alone.seconds;
    state.counters["floor_method_ratio"] = std_between.seconds / floor;
    state.counters["ours_floor_ratio"] = ours_between.seconds / floor;
    state.counters["budget_ns"] = (0.95 * floor - calls) * per_element;
    state.counters["reads"] = static_cast<double>(in.reads);
    state.counters["writes"] = 2.0 * element_count;
}

} // namespace

BENCHMARK(vestaro_between_calls)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->ComputeStatistics("min", round_minimum)
    ->ComputeStatistics("max", round_maximum);

int main(int argc, char** argv)
{
    // The programs' floating-point control: overflow, invalid and zero divide trap.
    set_program_fp_control();
    return run_benchmark_rounds(argc, argv, false);
}
