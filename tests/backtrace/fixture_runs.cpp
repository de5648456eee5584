/*
 * Runs a fixture program as a child process and turns its standard output into site records that
 * tests look up by kind and routine. The output is collected whole before the child is waited for,
 * and parsed only after that. A run that could not be started or waited for keeps its default
 * status of -1 and has no sites.
 */
#include "backtrace/fixture_runs.h"

#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "backtrace/backtrace_line.h"

extern char** environ;

namespace backtrace_test {

fixture_run run_fixture(const std::string& name)
{
    fixture_run run;
    const std::string path = fixtures + "/" + name;
    int out[2];
    if (pipe(out) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Actions run in the order added, so the pipe is duplicated onto standard output before both
    // original descriptors are closed.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::string argument = "sites";
#ifdef FIXTURE_RUNNER
    // A cross build's fixture is started by its emulator.
    std::string runner = FIXTURE_RUNNER;
    char* arguments[] = {runner.data(), const_cast<char*>(path.c_str()), argument.data(), nullptr};
    const char* program = runner.c_str();
#else
    char* arguments[] = {const_cast<char*>(path.c_str()), argument.data(), nullptr};
    const char* program = path.c_str();
#endif
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds this write end, the read loop below would never see end of file.
    close(out[1]);
    std::string output;
    char buffer[4096];
    // Draining before waitpid matters: a child blocked on a full pipe would never exit.
    for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child) return run;
    // A child ended by a signal gives -1, yet the lines it wrote are still parsed.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        site s;
        std::istringstream fields(line);
        std::string number, address, file_address;
        std::getline(fields, s.kind, '\t');
        std::getline(fields, s.routine, '\t');
        std::getline(fields, number, '\t');
        std::getline(fields, address, '\t');
        std::getline(fields, file_address, '\t');
        // No tab delimiter here, so the text keeps any tabs of its own.
        std::getline(fields, s.text);
        s.line = std::stoi(number);
        s.address = std::stoull(address, nullptr, 16);
        s.file_address = std::stoull(file_address, nullptr, 16);
        run.sites.push_back(s);
    }
    return run;
}

std::string plain(std::uintptr_t address)
{
    return std::string(plain_backtrace_line(address).view());
}

std::vector<std::uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const site& find_site(const fixture_run& run, const std::string& kind, const std::string& routine)
{
    // The result refers into run.sites, so the run must outlive it.
    for (const site& s : run.sites)
        if (s.kind == kind && s.routine == routine) return s;
    throw std::runtime_error("no " + kind + " site in " + routine);
}

} // namespace backtrace_test
