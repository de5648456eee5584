// The fixture program's runs and files for the back-trace tests: its lines of
// output, run as a process with the argument "sites"; its files read whole,
// and copies of them whose sections can be damaged in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <string>
#include <vector>

namespace backtrace_test {

inline const std::string fixtures = BACKTRACE_FIXTURES;
inline const std::string fixture_file = "backtrace_fixture.cpp";
inline const std::string start_up_file = "backtrace_start_up.cpp";

// One line of the fixture's output.
struct site {
    // "return", "library" (a return in the shared library), "start_up" (a
    // return in the start-up part), "line_zero", "start", "fault" (a
    // routine's start as a fault's address), "outside"
    std::string kind;
    std::string routine;
    int line = 0;
    std::uintptr_t address = 0;
    std::uint64_t file_address = 0;
    std::string text; // the back-trace line
};

struct fixture_run {
    int status = -1;
    std::vector<site> sites;
};

// The fixture run with the argument "sites", without a shell between: its
// path may hold blanks.
fixture_run run_fixture(const std::string& name);

// The plain back-trace line of `address`.
std::string plain(std::uintptr_t address);

std::vector<std::uint8_t> read_file(const std::string& path);

// Sites a healthy run records: 6 returns, 1 library, 1 start-up, 1 line 0,
// 1 start, 1 fault, 2 outside.
constexpr std::size_t site_total = 13;

// The site of the first kind `kind` with routine `routine`.
const site& find_site(const fixture_run& run, const std::string& kind, const std::string& routine);

// A copy of a fixture file whose sections can be damaged in place.
struct elf_copy {
    std::vector<std::uint8_t> bytes;

    Elf64_Shdr header(int index) const
    {
        Elf64_Ehdr file;
        std::memcpy(&file, bytes.data(), sizeof file);
        Elf64_Shdr section;
        std::memcpy(&section, bytes.data() + file.e_shoff + index * sizeof section, sizeof section);
        return section;
    }

    // The index of the section called `name`, or -1.
    int find(const char* name) const
    {
        Elf64_Ehdr file;
        std::memcpy(&file, bytes.data(), sizeof file);
        const Elf64_Shdr names = header(file.e_shstrndx);
        for (int i = 1; i < file.e_shnum; ++i) {
            const char* n =
                reinterpret_cast<const char*>(bytes.data()) + names.sh_offset + header(i).sh_name;
            if (std::strcmp(n, name) == 0) return i;
        }
        return -1;
    }

    void set_size(int index, std::uint64_t size)
    {
        Elf64_Shdr section = header(index);
        section.sh_size = size;
        put_header(index, section);
    }

    void set_offset(int index, std::uint64_t offset)
    {
        Elf64_Shdr section = header(index);
        section.sh_offset = offset;
        put_header(index, section);
    }

    void put_header(int index, const Elf64_Shdr& section)
    {
        Elf64_Ehdr file;
        std::memcpy(&file, bytes.data(), sizeof file);
        std::memcpy(bytes.data() + file.e_shoff + index * sizeof section, &section, sizeof section);
    }
};

} // namespace backtrace_test
