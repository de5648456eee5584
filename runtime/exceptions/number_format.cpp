#include "exceptions/number_format.h"

#include <langinfo.h>
#include <locale.h>

char decimal_separator = '.';
char thousands_separator = ',';

namespace {

char first_ascii_character(const char* text, char fallback)
{
    if (text == nullptr || text[0] == '\0') return fallback;
    const auto first = static_cast<unsigned char>(text[0]);
    return first < 0x80 ? static_cast<char>(first) : fallback;
}

} // namespace

void read_number_format()
{
    // LC_ALL, LC_NUMERIC and LANG choose the category, as for setlocale(LC_NUMERIC, "").
    locale_t numeric = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (numeric == static_cast<locale_t>(nullptr)) {
        decimal_separator = '.';
        thousands_separator = ',';
        return;
    }
    decimal_separator = first_ascii_character(nl_langinfo_l(RADIXCHAR, numeric), '.');
    thousands_separator = first_ascii_character(nl_langinfo_l(THOUSEP, numeric), ',');
    freelocale(numeric);
}
