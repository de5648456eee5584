/*
 * Holds the two separators used in number text, preset to "." and ",", and replaces them with the
 * locale's. Each falls back separately, so a missing thousands byte leaves the locale's decimal
 * separator in force.
 */
#include "exceptions/number_format.h"

#include "platform/platform.h"

char decimal_separator = '.';
char thousands_separator = ',';

namespace {

char separator_or(std::uint8_t first, char fallback)
{
    return first != 0 ? static_cast<char>(first) : fallback;
}

} // namespace

void read_number_format()
{
    separator_bytes separators;
    read_numeric_separators(separators); // both 0 when the locale cannot be read
    decimal_separator = separator_or(separators.decimal, '.');
    thousands_separator = separator_or(separators.thousands, ',');
}
