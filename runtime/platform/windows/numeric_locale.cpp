// The user's numeric locale on Windows: the separators of the user's default
// locale, its own ones (LOCALE_NOUSEROVERRIDE) as Linux's locales give them,
// not the overrides in the user's registry, which wine rewrites at the start of
// each program of another locale and another program may read half-written.
#include "platform/numeric_locale.h"

#include <windows.h>

namespace {

// The separator's first character when it is ASCII, else 0 (empty, or a
// character beyond ASCII).
bool first_byte(LCTYPE item, std::uint8_t& byte)
{
    wchar_t text[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item | LOCALE_NOUSEROVERRIDE, text, 8) == 0)
        return false;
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
