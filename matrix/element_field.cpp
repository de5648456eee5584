#include "element_field.h"

#include "exceptions/number_format.h"
#include "real_text/real_text.h"

short_text format_element_field(double x)
{
    const short_text whole = whole_real_text(x);
    std::string_view t = whole.view();
    if (!t.empty() && t.front() == ' ') t.remove_prefix(1);

    // A negative value that rounds to zero ("-0", "-0.0E+000" ...) loses its
    // "-"; the "." of the exponent form is the locale's decimal separator.
    if (t.size() > 1 && t.front() == '-') {
        bool only_zero = true;
        for (char c : t.substr(1))
            only_zero = only_zero && (c == '0' || c == '+' || c == 'E' || c == '.' ||
                                      c == decimal_separator || c == thousands_separator);
        if (only_zero) t.remove_prefix(1);
    }
    short_text field;
    if (t.size() < 2) field.append(' ');
    for (char c : t) field.append(c == '.' ? decimal_separator : c);
    return field;
}
