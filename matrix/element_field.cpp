#include "element_field.h"

#include <cmath>
#include <cstdint>

#include "base/digit_words.h"
#include "exceptions/number_format.h"
#include "real_text/real_text.h"
#include "real_text/small_whole_number.h"

short_text format_element_field(double x)
{
    // Most fields are a whole number below 2^53, laid out at once: "-" only
    // before a number that is not zero, a blank before a single character.
    // One field for every way, so that it is built in the caller's place.
    short_text field;
    std::uint64_t small;
    if (small_whole_number(x, small)) {
        const bool minus = std::signbit(x) && small != 0;
        field.bytes[0] = minus ? '-' : ' ';
        const int start = minus || small < 10 ? 1 : 0;
        field.length =
            static_cast<std::uint8_t>(start + write_decimal_digits(field.bytes + start, small));
        return field;
    }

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
    if (t.size() < 2) field.append(' ');
    for (char c : t) field.append(c == '.' ? decimal_separator : c);
    return field;
}
