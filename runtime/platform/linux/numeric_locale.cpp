// The user's numeric locale on Linux: LC_ALL, LC_NUMERIC and LANG choose the
// category, as for setlocale(LC_NUMERIC, ""), but the process's own locale
// is left alone.
#include "platform/numeric_locale.h"

#include <langinfo.h>
#include <locale.h>

bool read_numeric_separators(separator_bytes& separators)
{
    separators = {};
    locale_t numeric = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (numeric == static_cast<locale_t>(nullptr)) return false;
    auto first_byte = [](const char* text) -> std::uint8_t {
        const auto first = text == nullptr ? 0 : static_cast<std::uint8_t>(text[0]);
        return first < 0x80 ? first : 0;
    };
    separators.decimal = first_byte(nl_langinfo_l(RADIXCHAR, numeric));
    separators.thousands = first_byte(nl_langinfo_l(THOUSEP, numeric));
    freelocale(numeric);
    return true;
}
