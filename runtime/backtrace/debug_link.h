// The separate debug file that an image names in its .gnu_debuglink section:
// the link's contents, the CRC-32 that checks the file, and the places where
// the file is looked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "backtrace/byte_cursor.h"

// The contents of a .gnu_debuglink section: the debug file's name and the
// CRC-32 of that file; and the image's GNU build id, when it has one. The name
// and the id are views into the image's bytes, good while they are mapped.
struct debug_link {
    // A longer id is not taken for one; the linkers' own ids are 16 or 20 bytes.
    static constexpr std::size_t max_build_id = 64;

    std::string_view name;
    std::uint32_t crc = 0;
    byte_span build_id; // empty: none
};

// The CRC-32 of .gnu_debuglink (ISO 3309 polynomial, reflected, as in zlib):
// of `bytes`, or of the bytes before them whose CRC is `crc` and `bytes`,
// so that a file's CRC is taken part by part.
std::uint32_t debug_link_crc(byte_span bytes, std::uint32_t crc = 0);

// How a debug file found for a link is told to be the image's own. Where
// the image carries a build id, the id is the check: the file must carry
// the same (a file without one is another build's, whatever its CRC). Where
// the image carries none, the file's CRC-32 must be the link's.
enum class debug_file_check { same_build, other_build, by_crc };
debug_file_check check_debug_file_id(byte_span image_id, byte_span file_id);

// The contents of a .gnu_debuglink section: the file name ended by a zero
// byte, padding to a multiple of 4, the CRC-32. False when they are cut short
// or the name is empty.
bool read_debug_link_contents(byte_span contents, debug_link& link);

// The places where the debug file of a link is looked for, in this order:
// the image's folder, its ".debug" subfolder, the same folder under
// /usr/lib/debug, and /usr/lib/debug/.build-id/XX/YYYY.debug by the image's
// build id (its first byte, then the others, in lower-case hexadecimal), where
// Debian's debug packages put it (the last two for absolute POSIX paths only).
inline constexpr int debug_file_places = 4;

// The path of place `place` for the image named `image_name`, the debug file
// `link_name` and the image's build id, zero-ended in `path`. A folder ends at
// the last '/' or '\\' and the subfolder takes the same separator. False when
// the place does not apply (no folder, a link name with a separator,
// /usr/lib/debug for a path that is not an absolute POSIX one, a build id of
// fewer than two bytes) or the path does not fit.
bool debug_file_path(std::string_view image_name, std::string_view link_name, int place,
                     std::span<char> path, byte_span build_id = {});
