#include "element_field.h"

#include <cstring>

#include "number_format.h"
#include "real_text/real_text.h"

namespace {

// Whether every character after the first is one that a value rounding to
// zero may show: "0", "+", "E" or one of the locale's two separators.
bool only_zero_marks(const short_text& field)
{
    for (std::size_t i = 1; i < field.length; ++i) {
        const char c = field.bytes[i];
        if (c != '0' && c != '+' && c != 'E' && c != decimal_separator && c != thousands_separator)
            return false;
    }
    return true;
}

void drop_first(short_text& field)
{
    --field.length;
    std::memmove(field.bytes, field.bytes + 1, field.length);
}

} // namespace

short_text format_element_field(double x)
{
    // The whole-number form with the locale's decimal separator, laid out:
    // the exponent form (" 1,0E+300") loses the blank of its sign position,
    // the only text that begins with one; a negative text of nothing but zero
    // marks ("-0") loses its "-"; a single character gets a blank before it.
    short_text field = whole_real_text(x, decimal_separator);
    if (field.bytes[0] == ' ') drop_first(field);
    if (field.length > 1 && field.bytes[0] == '-' && only_zero_marks(field)) drop_first(field);
    if (field.length == 1) {
        field.bytes[1] = field.bytes[0];
        field.bytes[0] = ' ';
        field.length = 2;
    }
    return field;
}
