/*
 * Turns a real into the text of one field: the text from whole_real_text loses one leading blank,
 * gets the current decimal separator, drops the minus of a value shown as zero, and is padded on
 * the left to at least two characters.
 */
#include "number_format.h"
#include "real_text.h"

short_text format_element_field(double x)
{
    const short_text whole = whole_real_text(x);
    std::string_view t = whole.view();
    if (!t.empty() && t.front() == ' ') t.remove_prefix(1);

    short_text field;
    for (char c : t) field.append(c == '.' ? decimal_separator : c);

    // A negative value that rounds to zero ("-0", "-0.0E+000" ...) loses its "-".
    if (field.length > 1 && field.bytes[0] == '-') {
        bool only_zero = true;
        for (std::size_t i = 1; i < field.length; ++i) {
            const char c = field.bytes[i];
            only_zero = only_zero && (c == '0' || c == '+' || c == 'E' || c == decimal_separator ||
                                      c == thousands_separator);
        }
        if (only_zero) {
            // The view refers to field's own characters, so the shortened text is built apart
            // before it replaces field.
            short_text unsigned_field;
            unsigned_field.append(field.view().substr(1));
            field = unsigned_field;
        }
    }
    // "-0" has become "0" by now and leaves as " 0"; "-5" already fills two places.
    if (field.length < 2) {
        short_text padded;
        padded.append(' ');
        padded.append(field.view());
        return padded;
    }
    return field;
}
