// The floor of a whole run: makes the reads and writes of a recorded run of
// a program again, in its order and with its sizes, and nothing else. Reads
// come from standard input into one buffer; writes send zero bytes. The trace
// (named by IO_REPLAY_TRACE) is loaded first with a few large reads.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "io_trace.h"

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
    for (const io_call_run& run : runs) {
        for (std::uint32_t i = 0; i < run.repetitions; ++i) {
            if (run.is_write)
                (void)!write(run.descriptor, buffer.data(), run.byte_count);
            else
                (void)!read(0, buffer.data(), run.byte_count);
        }
    }
    return 0;
}
