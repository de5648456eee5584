/*
 * Starts a program in a child process with chosen standard streams, environment and limits, and
 * gathers its output, exit status or signal, and resource use. The descriptors and the environment
 * strings are prepared before the fork; the child then puts its streams in place, sets its limits
 * and becomes the program. Meanwhile the parent feeds piped input from a separate thread and polls
 * output and error together, so that neither side waits for ever on a full pipe. The child is
 * reaped once the polled streams are closed, and output kept in files is read back after that. A
 * separate helper masks addresses in text.
 */
#include "run_program.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The message takes errno as it stands, so this must come right after the call that failed, before
// another can change it.
void fail(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + strerror(errno));
}

void write_all(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A pipe may take only part of the bytes; the next turn offers the rest from done on.
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // the reader went away
        done += static_cast<std::size_t>(n);
    }
}

// The input in pieces of 1 to 64 bytes, each after a pause of up to 2 ms.
void write_in_chunks(int fd, const std::string& bytes)
{
    // The fixed seed gives the same pieces and pauses on each run with the same input.
    std::mt19937 random(12345);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t size = std::min<std::size_t>(1 + random() % 64, bytes.size() - done);
        write_all(fd, bytes.substr(done, size));
        done += size;
        usleep(random() % 2000);
    }
}

// The input as a file the child reads from the start.
int input_file(const std::string& input)
{
    char name[] = "/tmp/run_program_input_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) fail("mkstemp");
    // Only the name goes here: the file lives on until its last descriptor is closed, so nothing
    // stays behind in /tmp.
    unlink(name);
    write_all(fd, input);
    // The child shares this descriptor's offset, which writing left at the end; without the rewind
    // its first read would find the end of the file.
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// An entry without '=' is taken whole as the name. The prefix is looked for at position 0 only:
// LC_CTYPE matches, MY_LC_X does not.
bool locale_variable(const std::string& entry)
{
    const std::string name = entry.substr(0, entry.find('='));
    return name == "LANG" || name == "LANGUAGE" || name == "LOCPATH" || name.rfind("LC_", 0) == 0;
}

// A variable that the started program's runner is given below: the caller's
// own must not come first, where it would be the one found.
bool runner_variable(const std::string& entry)
{
#ifdef WINE_PREFIX
    const std::string name = entry.substr(0, entry.find('='));
    return name == "WINEPREFIX" || name == "WINEDEBUG" || name == "WINEDLLOVERRIDES";
#else
    (void)entry;
    return false;
#endif
}

// A new empty regular file, already unlinked.
int empty_file()
{
    char name[] = "/tmp/run_program_output_XXXXXX";
    // The child's copy on descriptor 1 or 2, made by dup2, lacks the close-on-exec flag, so the
    // program keeps that one alone.
    int fd = mkostemp(name, O_CLOEXEC);
    if (fd < 0) fail("mkstemp");
    unlink(name);
    return fd;
}

std::string file_contents(int fd)
{
    std::string contents;
    char buffer[4096];
    ssize_t n;
    // The offset shared with the child stands where its writing ended; pread goes by its own
    // position and so reads from the start.
    for (off_t at = 0; (n = pread(fd, buffer, sizeof buffer, at)) > 0; at += n)
        contents.append(buffer, static_cast<std::size_t>(n));
    return contents;
}

#ifdef PROGRAM_RUNNER
constexpr bool program_runner = true;
#else
constexpr bool program_runner = false;
#endif
// Whether execute_program sets the address-space limit, as qemu needs.
#ifdef RUNNER_IS_QEMU
constexpr bool limit_by_runner = true;
#else
constexpr bool limit_by_runner = false;
#endif

} // namespace

// The inherited locale settings are dropped before the chosen ones are added, so no older LC_ALL
// or LOCPATH can be found first. Without a locale the child gets C, and without a locale path no
// LOCPATH at all.
std::vector<std::string> child_environment(const char* locale, const char* locale_path)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!locale_variable(*entry) && !runner_variable(*entry)) entries.emplace_back(*entry);
    entries.push_back(std::string("LC_ALL=") + (locale != nullptr ? locale : "C"));
    if (locale_path != nullptr) entries.push_back(std::string("LOCPATH=") + locale_path);
#ifdef WINE_PREFIX
    // The build tree's wine prefix, and nothing of wine's own messages.
    entries.push_back("WINEPREFIX=" WINE_PREFIX);
    entries.push_back("WINEDEBUG=-all");
    entries.push_back("WINEDLLOVERRIDES=mscoree,mshtml=");
#endif
    return entries;
}

// Replaces the calling process and returns only when that failed, so the caller must exit
// afterwards. The argument list borrows the strings of path and arguments.
void execute_program(const std::string& path, char* const* environment, long address_space_limit,
                     const std::vector<std::string>& arguments)
{
    // The program's path and arguments, after its runner when it has one (and
    // before that, under qemu, the host's prlimit).
    std::vector<char*> argv;
#ifdef RUNNER_IS_QEMU
    // qemu ignores an address-space limit that an emulated process sets (it
    // would hold qemu itself): the host's prlimit sets it and starts qemu,
    // with room for qemu's own mappings beside the program's.
    constexpr long qemu_own_address_space = 256L << 20;
    // A limit of 1 GiB becomes --as=1342177280, which is 1073741824 + 268435456. The string must
    // live until execve, since the argument list points into it.
    std::string limit = "--as=" + std::to_string(address_space_limit + qemu_own_address_space);
    if (address_space_limit > 0) {
        argv.push_back(const_cast<char*>("prlimit"));
        argv.push_back(limit.data());
    }
#else
    (void)address_space_limit;
#endif
#ifdef PROGRAM_RUNNER
    argv.push_back(const_cast<char*>(PROGRAM_RUNNER));
#endif
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
#ifdef RUNNER_IS_QEMU
    // The same condition as above, so that prlimit is started just when the argument list begins
    // with it.
    if (address_space_limit > 0) {
        execve("/usr/bin/prlimit", argv.data(), environment);
        return;
    }
#endif
#ifdef PROGRAM_RUNNER
    execve(PROGRAM_RUNNER, argv.data(), environment);
#else
    execve(path.c_str(), argv.data(), environment);
#endif
}

run_result run_program(const std::string& path, const std::string& input,
                       const run_options& options)
{
    int out[2], err[2], in[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) fail("pipe");
    int input_fd = -1;
    switch (options.input) {
    case input_kind::file:
        input_fd = options.input_path != nullptr ? open(options.input_path, O_RDONLY | O_CLOEXEC)
                                                 : input_file(input);
        break;
    case input_kind::pipe:
    case input_kind::chunked_pipe:
        // Without close-on-exec the program would inherit in[1], hold its own input open and never
        // read its end.
        if (pipe2(in, O_CLOEXEC) != 0) fail("pipe");
        input_fd = in[0];
        break;
    case input_kind::directory:
        // A directory can be opened, but reading it fails with EISDIR, so the program meets a read
        // error.
        input_fd = open("/", O_RDONLY | O_DIRECTORY);
        break;
    case input_kind::closed:
        break;
    }
    int output_fd = out[1];
    if (options.output == output_kind::dev_full) output_fd = open("/dev/full", O_WRONLY);
    if (options.output == output_kind::dev_null) output_fd = open("/dev/null", O_WRONLY);
    if (options.output == output_kind::regular_file) output_fd = empty_file();
    const int error_file = options.standard_error_to_file ? empty_file() : -1;
    const bool output_collected = options.output == output_kind::pipe ||
                                  options.output == output_kind::slow_pipe ||
                                  options.output == output_kind::full_pipe;
    if (options.output_pipe_size > 0 && fcntl(out[0], F_SETPIPE_SZ, options.output_pipe_size) < 0)
        fail("F_SETPIPE_SZ");
    // Asked for again because the system may round the size up: with 4 KiB pages, 100000 becomes
    // 131072.
    const int output_pipe_size = fcntl(out[0], F_GETPIPE_SZ);
    if (!output_collected) close(out[0]);

    std::vector<std::string> environment = child_environment(options.locale, options.locale_path);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // The program's path and arguments, for a program run from its open file.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : options.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // Opened before the fork, so that a failure is thrown in the parent.
    const int group_procs =
        options.memory_group != nullptr
            ? open((std::string(options.memory_group) + "/cgroup.procs").c_str(),
                   O_WRONLY | O_CLOEXEC)
            : -1;
    if (options.memory_group != nullptr && group_procs < 0) fail("open cgroup.procs");
    const pid_t child = fork();
    if (child < 0) fail("fork");
    if (child == 0) {
        if (input_fd >= 0)
            dup2(input_fd, 0);
        else
            close(0);
        dup2(output_fd, 1);
        // The flag belongs to the open file description. A pipe's two ends have one each, so the
        // parent's ends stay blocking.
        if (options.non_blocking)
            for (const int descriptor : {0, 1})
                fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
        if (options.close_standard_error)
            close(2);
        else if (options.standard_error_to_dev_full)
            dup2(open("/dev/full", O_WRONLY), 2);
        else if (error_file >= 0)
            dup2(error_file, 2);
        else
            dup2(err[1], 2);
        if (options.address_space_limit > 0 && !limit_by_runner) {
            rlimit limit{static_cast<rlim_t>(options.address_space_limit),
                         static_cast<rlim_t>(options.address_space_limit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        // Zero is a real limit here, unlike the address-space and stack limits, where it means
        // none.
        if (options.file_size_limit >= 0) {
            rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // "0" is the process that writes it.
        if (group_procs >= 0 && write(group_procs, "0", 1) != 1) _exit(126);
        // Runs in the child, so what it changes in memory is not seen by the parent; the stack
        // limit is not yet set.
        if (options.before_start) options.before_start();
        if (options.stack_limit > 0) {
            rlimit limit{static_cast<rlim_t>(options.stack_limit),
                         static_cast<rlim_t>(options.stack_limit)};
            setrlimit(RLIMIT_STACK, &limit);
        }
        // Ignored signals stay ignored across exec, so a caller that ignores these would otherwise
        // pass that on to the program.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        if (options.program_descriptor >= 0 && !program_runner)
            fexecve(options.program_descriptor, argv.data(), envp.data());
        else
            execute_program(path, envp.data(), options.address_space_limit, options.arguments);
        // Reached only when the program could not be started; _exit leaves alone the exit handlers
        // and unwritten stdio buffers copied from the parent.
        _exit(127);
    }
    if (group_procs >= 0) close(group_procs);
    // While the parent held a writing end, its reads would never meet the end of the stream and
    // the loop below would not finish.
    close(out[1]);
    close(err[1]);
    if (output_fd != out[1] && options.output != output_kind::regular_file) close(output_fd);
    if (input_fd >= 0) close(input_fd);

    std::thread feeder;
    auto start_feeder = [&] {
        // The thread refers to the caller's input, so it must be joined before the return. Closing
        // fd is what gives the program its end of input.
        feeder =
            std::thread([fd = in[1], &input, chunked = options.input == input_kind::chunked_pipe] {
                if (chunked)
                    write_in_chunks(fd, input);
                else
                    write_all(fd, input);
                close(fd);
            });
    };
    const bool piped =
        options.input == input_kind::pipe || options.input == input_kind::chunked_pipe;
    bool first_output_seen = false;
    if (piped && !options.at_first_output) start_feeder();

    run_result result;
    // poll skips a negative descriptor and clears its revents, so -1 marks a stream that is closed
    // or not collected.
    pollfd streams[2] = {{output_collected ? out[0] : -1, POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.error};
    int open_streams = streams[0].fd >= 0 ? 2 : 1;
    while (open_streams > 0) {
        if (poll(streams, 2, -1) < 0) {
            if (errno == EINTR) continue;
            fail("poll");
        }
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0) continue;
            char buffer[4096];
            if (i == 0 && options.output == output_kind::slow_pipe) usleep(200);
            int waiting = 0;
            // The pipe is left to fill until at most 64 KiB of room remain: one of 1 MiB is read
            // only from 983040 waiting bytes on. A pipe of 64 KiB or less is read at once, and
            // after a hang-up the rest is drained.
            if (i == 0 && options.output == output_kind::full_pipe &&
                (streams[i].revents & POLLHUP) == 0 &&
                ioctl(streams[i].fd, FIONREAD, &waiting) == 0 &&
                waiting < output_pipe_size - 65536) {
                usleep(100);
                continue;
            }
            ssize_t n =
                read(streams[i].fd, buffer,
                     i == 0 && options.output == output_kind::slow_pipe ? 64 : sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
                if (i == 0 && !first_output_seen) {
                    first_output_seen = true;
                    if (options.at_first_output) options.at_first_output(child);
                    if (piped && options.at_first_output) start_feeder();
                }
            }
            // Tested after the append, so the output may pass the limit: with 5000 and two full
            // reads of 4096, 8192 bytes are kept.
            const bool enough =
                i == 0 && options.output_limit > 0 && result.output.size() >= options.output_limit;
            if (n > 0 && !enough) continue;
            if (enough || n == 0 || errno != EINTR) {
                close(streams[i].fd);
                streams[i].fd = -1;
                --open_streams;
            }
        }
    }
    // Even now the input must be sent and closed, or a program still reading it would never end.
    if (piped && !feeder.joinable()) start_feeder(); // the program wrote nothing
    if (feeder.joinable()) feeder.join();
    int status = 0;
    rusage usage{};
    // wait4 gives this child's own usage, not mixed with that of children reaped earlier.
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.peak_resident_kib = usage.ru_maxrss;
    result.user_seconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
    result.system_seconds = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    // Read only after the child was reaped, when all it wrote is in the file.
    if (options.output == output_kind::regular_file) result.output = file_contents(output_fd);
    if (error_file >= 0) result.error = file_contents(error_file);
    if (error_file >= 0) close(error_file);
    if (options.output == output_kind::regular_file) close(output_fd);
    return result;
}

namespace {

bool upper_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace

// A '$' with 16 upper-case hexadecimal digits becomes $ADDRESS, so $00007FFE12345678 is masked
// while $12AB stays. Counting stops at 16, so a seventeenth digit is kept after the mask.
std::string mask_addresses(const std::string& text)
{
    std::string masked;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t digits = 0;
        if (text[i] == '$')
            while (digits < 16 && i + 1 + digits < text.size() &&
                   upper_hex_digit(text[i + 1 + digits]))
                ++digits;
        if (digits == 16) {
            masked += "$ADDRESS";
            i += 17;
        } else {
            masked += text[i++];
        }
    }
    return masked;
}
