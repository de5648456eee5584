// Arbitrary bytes as a PE/COFF file held in memory: the last 8 bytes of the
// input are the address looked up (little-endian) in the unit that holds it,
// the rest is the file, in a heap copy of exactly its size so that a read
// past its end shows under the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "backtrace/debug_link.h"
#include "backtrace/debug_sections.h"
#include "backtrace/pe_image.h"
#include "backtrace/source_position.h"

namespace {

volatile std::uint8_t sink = 0;

void touch(byte_span bytes)
{
    if (!bytes.empty()) sink = bytes.front() ^ bytes.back();
}

void touch(std::string_view text)
{
    for (char c : text) sink = static_cast<std::uint8_t>(c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8) return 0;
    std::uint64_t address = 0;
    std::memcpy(&address, data + size - 8, sizeof address);
    const std::size_t file_size = size - 8;
    const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[file_size]);
    std::memcpy(copy.get(), data, file_size);
    const byte_span file(copy.get(), file_size);

    // Every section found must lie inside the file: its first and last bytes are read.
    debug_sections sections;
    std::uint64_t image_base = 0;
    if (read_pe_debug_sections(file, sections, image_base)) {
        for (byte_span s : {sections.info, sections.abbrev, sections.aranges, sections.line,
                            sections.str, sections.line_str, sections.str_offsets, sections.addr,
                            sections.rnglists, sections.ranges})
            touch(s);
    }
    const source_position found = find_source_position_in_file(file, address, address);
    touch(found.routine);
    touch(found.file);
    debug_link link;
    if (read_pe_debug_link(file, link)) touch(link.name);
    byte_span id;
    if (read_pe_build_id(file, id)) touch(id);
    return 0;
}
