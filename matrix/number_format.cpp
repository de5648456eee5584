/*
 * Holds the two separators, "." and "," until read_number_format replaces them; a separator read
 * as 0 gives the same default.
 */
#include "number_format.h"

#include "platform/numeric_locale.h"

char decimal_separator = '.';
char thousands_separator = ',';

void read_number_format()
{
    separator_bytes separators;
    read_numeric_separators(separators); // 0 when the locale cannot be read
    decimal_separator = separators.decimal != 0 ? static_cast<char>(separators.decimal) : '.';
    thousands_separator = separators.thousands != 0 ? static_cast<char>(separators.thousands) : ',';
}
