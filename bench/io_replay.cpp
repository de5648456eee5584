// The floor of a whole run: makes the reads and writes of a recorded run of
// a program again, in its order and with its sizes, and nothing else. Reads
// come from standard input into one buffer; writes send zero bytes. The trace
// (named by IO_REPLAY_TRACE) is loaded first with a few large reads.
//
// The calls are made as the programs make them on Linux x86-64, by the
// system call instruction in the loop itself. Through the C library's
// wrappers each call would be followed by a return, and the first return
// after a system call can be slow (by processor and kernel; about 12 ns on
// the machine the benchmarks last ran on): a floor made that way would lie
// above what the programs pay for the same calls by that much a call. With
// IO_REPLAY_LIBRARY_CALLS set it makes them that way, for comparison
// (bench_end_to_end's lib_replay_ms).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "io_trace.h"
#include "system_call.h" // the platform's, as the programs make their calls

int main()
{
    const char* path = std::getenv(io_trace_variable);
    const int trace = path != nullptr ? open(path, O_RDONLY) : -1;
    if (trace < 0) {
        std::fputs("io_replay: no trace (IO_REPLAY_TRACE)\n", stderr);
        return 2;
    }
    std::vector<io_call_run> runs;
    io_call_run chunk[4096];
    for (ssize_t got; (got = read(trace, chunk, sizeof chunk)) > 0;)
        runs.insert(runs.end(), chunk, chunk + got / static_cast<ssize_t>(sizeof(io_call_run)));
    close(trace);

    std::uint32_t largest = 1;
    for (const io_call_run& run : runs) largest = std::max(largest, run.byte_count);
    std::vector<char> buffer(largest);
    const bool library_calls = std::getenv("IO_REPLAY_LIBRARY_CALLS") != nullptr;
    for (const io_call_run& run : runs) {
        for (std::uint32_t i = 0; i < run.repetitions; ++i) {
            if (library_calls) {
                if (run.is_write)
                    (void)!write(run.descriptor, buffer.data(), run.byte_count);
                else
                    (void)!read(0, buffer.data(), run.byte_count);
                continue;
            }
            const long number = run.is_write ? system_call_write : system_call_read;
            const long descriptor = run.is_write ? run.descriptor : 0;
            system_call(number, descriptor, buffer.data(), run.byte_count);
        }
    }
    return 0;
}
