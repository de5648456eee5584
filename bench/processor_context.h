// The processor that a benchmark ran on, for its context lines: model, family
// and model numbers, and the vector extensions that decide the kernels.
#pragma once

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

// Reads the first processor's block of /proc/cpuinfo, keeps four of its fields and hands them to
// the benchmark library as two context entries; a field not found stays empty.
inline void add_processor_context()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, model_name, family, model, flags;
    // A blank line ends the first processor's block; a file that cannot be opened ends the loop at
    // once.
    while (std::getline(cpuinfo, line) && line.find_first_not_of(" \t") != std::string::npos) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        // Drops the padding before the colon: with "cpu family", one tab and the colon at 11, the
        // last character kept is at 9.
        const std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
        const std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
        if (key == "model name")
            model_name = value;
        else if (key == "cpu family")
            family = value;
        else if (key == "model")
            model = value;
        else if (key == "flags")
            flags = " " + value + " ";
    }
    std::string vectors;
    // The blanks on both sides match whole words only, so "avx" is not found in "avx2".
    for (const char* extension :
         {"sse2", "avx", "avx2", "fma", "avx512f", "avx512dq", "avx512bw", "avx512vl"})
        if (flags.find(std::string(" ") + extension + " ") != std::string::npos)
            vectors += (vectors.empty() ? "" : " ") + std::string(extension);
    benchmark::AddCustomContext("processor",
                                model_name + ", family " + family + ", model " + model);
    benchmark::AddCustomContext("vector_extensions", vectors);
}
