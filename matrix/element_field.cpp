#include "element_field.h"

#include <cstring>

#include "number_format.h"
#include "real_text/real_text.h"

short_text format_element_field(double x)
{
    // The whole-number form, built in the caller's place, laid out: a single
    // character gets a blank before it and a negative value that rounds to
    // zero ("-0") loses its "-"; the exponent form ("-1.0E+300", " 1.0E+300",
    // its "." always third) loses the blank of its sign position and takes
    // the locale's decimal separator.
    whole_real_form form;
    short_text field = whole_real_text(x, form);
    if (form == whole_real_form::exponent) {
        field.bytes[2] = decimal_separator;
        if (field.bytes[0] == ' ') {
            --field.length;
            std::memmove(field.bytes, field.bytes + 1, field.length);
        }
        return field;
    }
    if (field.length == 1) {
        field.bytes[1] = field.bytes[0];
        field.bytes[0] = ' ';
        field.length = 2;
    } else if (field.length == 2 && field.bytes[0] == '-' && field.bytes[1] == '0') {
        field.bytes[0] = ' ';
    }
    return field;
}
