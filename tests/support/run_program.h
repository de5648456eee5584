// Runs a program as a separate process with given bytes on standard input and
// collects everything it writes and how it ends.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

enum class input_kind { file, pipe, chunked_pipe, closed, directory };
enum class output_kind {
    pipe,
    slow_pipe,
    full_pipe,
    dev_full,
    dev_null,
    closed_pipe,
    regular_file
};

struct run_options {
    input_kind input = input_kind::file;
    output_kind output = output_kind::pipe;
    bool close_standard_error = false;
    bool standard_error_to_dev_full = false;
    long address_space_limit = 0;        // bytes; 0 for none
    long stack_limit = 0;                // RLIMIT_STACK of the child in bytes; 0 for the caller's
    const char* locale = nullptr;        // LC_ALL of the child; "C" when unset
    const char* locale_path = nullptr;   // LOCPATH of the child, when set
    const char* input_path = nullptr;    // with input_kind::file: read this file instead
    bool standard_error_to_file = false; // a regular file, read back into `error`
    long file_size_limit = -1;           // RLIMIT_FSIZE of the child in bytes; -1 for none
    std::size_t output_limit = 0; // with output_kind::pipe: stop reading after this many bytes
    // Called with the child's process id when its first output has arrived;
    // with input_kind::pipe the input is written only after it returns.
    std::function<void(int process)> at_first_output;
    // When set: the program file open on it is run (fexecve); not with a
    // runner, which opens the program by its path.
    int program_descriptor = -1;
    bool non_blocking = false; // the child's standard input and output in non-blocking mode
    const char* memory_group = nullptr; // a control group's folder that the child joins first
    std::vector<std::string> arguments; // the program's arguments, after its path
    int output_pipe_size = 0; // with a pipe for standard output: its buffer's size (F_SETPIPE_SZ)
    // Called in the child once it has joined `memory_group`, just before the
    // program starts (to give it namespaces of its own); system calls only.
    std::function<void()> before_start;
};

// chunked_pipe: the input arrives in random small pieces with short pauses;
// slow_pipe: the reader of standard output pauses between its reads;
// full_pipe: the reader of standard output reads only while the pipe is full
// (to 64 KiB), so that its buffer stays nearly full while the program writes;
// regular_file: standard output is a new regular file, read back into `output`;
// output_limit: the reading end of standard output is closed once that many
// bytes have arrived, so that the program's next write fails.

struct run_result {
    std::string output;
    std::string error;
    int exit_status = -1; // -1 when ended by a signal
    int signal = 0;
    long peak_resident_kib = 0; // the child's maximum resident set size
    double user_seconds = 0;    // CPU time in the program's own code
    double system_seconds = 0;  // CPU time in the kernel for it
};

// The environment of a started program: the caller's less every locale
// variable (LANG, LANGUAGE, LC_*, LOCPATH), then LC_ALL=`locale` ("C" when
// null) and LOCPATH=`locale_path` when given, so that what a program prints
// does not depend on the locale of whoever runs the tests. With a runner
// (wine) the caller's WINEPREFIX, WINEDEBUG and WINEDLLOVERRIDES are replaced
// by the build tree's.
std::vector<std::string> child_environment(const char* locale = nullptr,
                                           const char* locale_path = nullptr);

// Replaces the calling process by the program at `path`, given `arguments`, with `environment`,
// through the build's runner when it has one (wine for a Windows program,
// qemu for another processor's), with its address space limited to
// `address_space_limit` bytes when the runner sets the limit (qemu; 0 for
// none); returns only when that fails.
void execute_program(const std::string& path, char* const* environment,
                     long address_space_limit = 0, const std::vector<std::string>& arguments = {});

run_result run_program(const std::string& path, const std::string& input,
                       const run_options& options = {});

// Replaces every "$" followed by 16 hexadecimal digits by "$ADDRESS".
std::string mask_addresses(const std::string& text);
