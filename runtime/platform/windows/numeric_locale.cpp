// The user's numeric locale on Windows: the separators of the user's default
// locale as the user has them, with what the region settings changed (the
// values under HKEY_CURRENT_USER\Control Panel\International).
#include "platform/numeric_locale.h"

#include <windows.h>

namespace {

// The separator's first character when it is ASCII, else 0 (empty, or a
// character beyond ASCII).
bool first_byte(LCTYPE item, std::uint8_t& byte)
{
    wchar_t text[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, text, 8) == 0) return false;
    const unsigned c = text[0];
    byte = c < 0x80 ? static_cast<std::uint8_t>(c) : 0;
    return true;
}

} // namespace

bool read_numeric_separators(separator_bytes& separators)
{
    separators = {};
    return first_byte(LOCALE_SDECIMAL, separators.decimal) &&
           first_byte(LOCALE_STHOUSAND, separators.thousands);
}
