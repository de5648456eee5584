// Building the texts that the programs are expected to write.
#pragma once

#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>

// Each text followed by CR LF.
inline std::string lines(std::initializer_list<std::string> texts)
{
    std::string joined;
    for (const std::string& text : texts) joined += text + "\r\n";
    return joined;
}

// Captured callers beyond the program's routines: the returns into the
// start-up code (call_main_routine, the process entry) and into the
// platform's start of the process (on Linux two in the C library, one in
// _start; on Windows two in the C run-time's start, one in kernel32, one in
// ntdll).
#ifdef START_UP_AND_PLATFORM_CALLERS
inline constexpr int start_up_and_platform_callers = START_UP_AND_PLATFORM_CALLERS;
#else
inline constexpr int start_up_and_platform_callers = 5;
#endif

// `count` plain back-trace lines, addresses masked.
inline std::string plain_lines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += lines({"  $ADDRESS"});
    return text;
}

inline const std::string plain_line = "  $ADDRESS";

// The number of the first line of the source file that holds `statement`,
// after the first line that holds `after` when it is given.
inline int source_line(const std::string& path, const std::string& statement,
                       const std::string& after = "")
{
    std::ifstream source(path);
    std::string text;
    bool searching = after.empty();
    for (int number = 1; std::getline(source, text); ++number) {
        if (!searching && text.find(after) != std::string::npos) searching = true;
        if (searching && text.find(statement) != std::string::npos) return number;
    }
    throw std::runtime_error("no line holds " + statement + " in " + path);
}

// A back-trace line that names a routine of a program, addresses masked.
inline std::string named_line(const std::string& routine, int line, const std::string& file)
{
    return plain_line + "  " + routine + ",  line " + std::to_string(line) + " of " + file;
}

// Back-trace lines into Ormelin's and Vestaro's sources.
inline std::string ormelin_at(const std::string& routine, const std::string& statement,
                              const std::string& after = "")
{
    return named_line(routine, source_line(ORMELIN_SOURCE, statement, after), "Ormelin.cpp");
}

inline std::string vestaro_at(const std::string& routine, const std::string& statement,
                              const std::string& after = "")
{
    return named_line(routine, source_line(VESTARO_SOURCE, statement, after), "Vestaro.cpp");
}

// Ormelin's unhandled-exception report: the lines of the report address and
// of the program's callers, then the start-up code's and the platform's.
inline std::string exception_report(const std::string& class_and_message,
                                    std::initializer_list<std::string> program_lines)
{
    return lines({"An unhandled exception occurred at $ADDRESS:", class_and_message}) +
           lines(program_lines) + plain_lines(start_up_and_platform_callers) + lines({""});
}

// Vestaro's run-time error report on standard error: the error's line and the
// callers by the frame chain, the last of them the return into the start-up
// code.
inline std::string run_time_error_report(int code, std::initializer_list<std::string> program_lines)
{
    return lines({"Runtime error " + std::to_string(code) + " at $ADDRESS"}) +
           lines(program_lines) + lines({plain_line, ""});
}
