/*
 * Finds and checks the separate debug file of an image. The link's bytes give a file name and a
 * CRC, and each numbered place turns that name or the build id into one candidate path. A
 * candidate is then matched by build id, or by CRC when the image has no id.
 */
#include "backtrace/debug_link.h"

#include <algorithm>
#include <array>

bool read_debug_link_contents(byte_span bytes, debug_link& link)
{
    byte_cursor contents(bytes);
    link.name = contents.read_cstring();
    // The CRC follows at the next multiple of 4.
    contents = contents.at((contents.offset() + 3) / 4 * 4);
    link.crc = contents.read_u32();
    // A name without its zero or a CRC cut short leaves the cursor failed, so one test covers both
    // reads.
    return !contents.failed() && !link.name.empty();
}

namespace {

constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

} // namespace

// Inverting on entry and exit lets a file be summed in pieces: start from 0 and pass each result
// in with the next piece.
std::uint32_t debug_link_crc(byte_span bytes, std::uint32_t crc)
{
    crc = ~crc;
    byte_cursor cursor(bytes);
    while (!cursor.at_end()) crc = crc_table[(crc ^ cursor.read_u8()) & 0xff] ^ (crc >> 8);
    return ~crc;
}

debug_file_check check_debug_file_id(byte_span image_id, byte_span file_id)
{
    if (image_id.empty()) return debug_file_check::by_crc;
    // A file without an id counts as another build here, since the image's id is not empty.
    return std::ranges::equal(image_id, file_id) ? debug_file_check::same_build
                                                 : debug_file_check::other_build;
}

bool debug_file_path(std::string_view image_name, std::string_view link_name, int place,
                     std::span<char> path, byte_span build_id)
{
    if (link_name.empty() || link_name.find_first_of("/\\") != std::string_view::npos) return false;
    const std::size_t last_separator = image_name.find_last_of("/\\");
    if (last_separator == std::string_view::npos) return false;
    const std::string_view folder = image_name.substr(0, last_separator + 1); // with its separator
    const std::string_view separator = folder.substr(last_separator);
    // Both places lie under an absolute root, so an image named "C:\x\app.exe" has only places 0
    // and 1.
    if ((place == 2 || place == 3) && folder.front() != '/') return false;
    if (place == 3 && build_id.size() < 2) return false;

    std::size_t length = 0;
    bool fits = true;
    auto add = [&](std::string_view part) {
        // Equality fails too, which keeps one character for the closing zero: 16 characters hold
        // at most 15 of path.
        if (!fits || part.size() >= path.size() - length) {
            fits = false;
            return;
        }
        for (char c : part) path[length++] = c;
    };
    if (path.empty()) return false;
    switch (place) {
    case 0:
        add(folder);
        break;
    case 1:
        add(folder);
        add(".debug");
        add(separator);
        break;
    case 2:
        add("/usr/lib/debug");
        add(folder);
        break;
    case 3: {
        auto add_hex = [&](std::uint8_t byte) {
            constexpr char digits[] = "0123456789abcdef";
            const char pair[2] = {digits[byte >> 4], digits[byte & 0xf]};
            add({pair, 2});
        };
        // The first id byte names a folder, the rest the file: ab cd ef gives "ab/cdef.debug".
        add("/usr/lib/debug/.build-id/");
        add_hex(build_id[0]);
        add("/");
        for (std::uint8_t byte : build_id.subspan(1)) add_hex(byte);
        add(".debug");
        break;
    }
    default:
        return false;
    }
    if (place != 3) add(link_name); // the build id names the file itself
    if (!fits) return false;
    path[length] = 0;
    return true;
}
