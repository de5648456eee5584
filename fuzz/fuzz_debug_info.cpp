// Arbitrary bytes as an ELF file held in memory: the last 8 bytes of the input
// are the file address looked up (little-endian), in the unit that holds it,
// the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "backtrace/debug_link.h"
#include "backtrace/elf_image.h"
#include "backtrace/source_position.h"
#include "exact_copy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8) return 0;
    std::uint64_t address = 0;
    std::memcpy(&address, data + size - 8, sizeof address);
    // The file alone, in a block of its exact size: the address bytes after
    // it in the input would hide a read past its end.
    const exact_copy copy(data, size - 8);
    const byte_span file(copy.data(), copy.size());

    // Every byte of a found text is read, so a text reaching outside the
    // input shows under the address sanitizer.
    volatile char sink = 0;
    const source_position found = find_source_position_in_file(file, address, address);
    for (char c : found.routine) sink = c;
    for (char c : found.file) sink = c;

    debug_link link;
    if (read_elf_debug_link(file, link)) {
        for (char c : link.name) sink = c;
    }
    byte_span id;
    if (read_elf_build_id(file, id)) sink = static_cast<char>(id.front() ^ id.back());
    (void)sink;
    return 0;
}
