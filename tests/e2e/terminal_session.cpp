/*
 * Runs a program on a new pseudo-terminal and lets a test talk to it through the master side. What
 * the program writes collects in pending_, which read_some fills; wait_for and read_for take text
 * out of it, so output not yet asked for stays for the next call. wait_exit fills it too, so the
 * last output can still be read after the program has ended.
 */
#include "terminal_session.h"

#include "run_program.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

terminal_session::terminal_session(const std::string& path)
{
    std::vector<std::string> environment = child_environment();
    std::vector<char*> envp;
    // These pointers refer into the strings of environment, which must stay alive and unchanged
    // until the child has used them.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    child_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (child_ < 0) throw std::runtime_error("forkpty failed");
    if (child_ == 0) {
        // An ignored signal stays ignored across exec; resetting it lets a typed Ctrl-C end the
        // program even if the test runner ignores SIGINT.
        signal(SIGINT, SIG_DFL);
        execute_program(path, envp.data());
        _exit(127);
    }
}

terminal_session::~terminal_session()
{
    // A result of 0 means the child is still running. After wait_exit has reaped it, child_ is -1,
    // so no signal goes to a reused process id.
    if (child_ > 0 && waitpid(child_, nullptr, WNOHANG) == 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

bool terminal_session::read_some(int milliseconds)
{
    pollfd screen{master_, POLLIN, 0};
    if (poll(&screen, 1, milliseconds) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false; // EIO once the program has ended
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

std::string terminal_session::wait_for(const std::string& text, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::size_t found;
    while ((found = pending_.find(text)) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The remaining time is recomputed for each read, so the limit covers the whole wait. On
        // failure the text stays in pending_.
        if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) return "";
    }
    const std::size_t end = found + text.size();
    std::string seen = pending_.substr(0, end);
    pending_.erase(0, end);
    return seen;
}

std::string terminal_session::read_for(int milliseconds)
{
    // Each chunk restarts the wait, so this ends after a silence of that length.
    while (read_some(milliseconds)) {
    }
    std::string seen;
    seen.swap(pending_);
    return seen;
}

void terminal_session::type(const std::string& keys)
{
    std::size_t done = 0;
    while (done < keys.size()) {
        // The terminal may accept only part of the keys; done marks where the next write resumes.
        const ssize_t n = write(master_, keys.data() + done, keys.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

int terminal_session::wait_exit(int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(child_, &status, WNOHANG) == child_) {
            child_ = -1;
            // An exit with 207 gives 207; death by SIGINT (2) gives -2.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        }
        // Keeps the screen drained so the program never blocks writing to it;
        // once the program has closed the terminal the read returns at once.
        if (!read_some(10)) usleep(10000);
    }
    return 1000; // still running
}
