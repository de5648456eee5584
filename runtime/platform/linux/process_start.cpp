// The start of a process on Linux: the signals that would end it at a failed
// write, and which standard outputs are regular files.
#include "platform/process_start.h"

#include <csignal>

#include "platform/console_calls.h"

void prepare_standard_streams()
{
    // A closed pipe is EPIPE, a write at the file-size limit EFBIG: failed
    // writes, not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    note_file_outputs();
}
