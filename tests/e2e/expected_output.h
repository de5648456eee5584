// Building the texts that the programs are expected to write.
#pragma once

#include <initializer_list>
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
// platform's start of the process (two in the C library, one in _start).
inline constexpr int start_up_and_platform_callers = 5;

// `count` plain back-trace lines, addresses masked.
inline std::string plain_lines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += lines({"  $ADDRESS"});
    return text;
}
