// The user's numeric locale on Windows: the separators of the user's default
// locale.
#include "platform/platform.h"

#include <windows.h>

namespace {

// The first byte of the UTF-8 form of the separator's first character (0
// when the separator is empty), so that any character beyond ASCII is seen
// as one.
bool first_byte(LCTYPE item, std::uint8_t& byte)
{
    wchar_t text[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, text, 8) == 0) return false;
    const unsigned c = text[0];
    byte = c < 0x80    ? static_cast<std::uint8_t>(c)
           : c < 0x800 ? static_cast<std::uint8_t>(0xC0 | (c >> 6))
                       : static_cast<std::uint8_t>(0xE0 | (c >> 12));
    return true;
}

} // namespace

bool read_numeric_separators(separator_bytes& separators)
{
    separators = {};
    return first_byte(LOCALE_SDECIMAL, separators.decimal) &&
           first_byte(LOCALE_STHOUSAND, separators.thousands);
}
