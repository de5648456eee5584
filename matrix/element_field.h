// Ormelin's element field ("%2.f"), laid out with the locale's separators.
#pragma once

#include "base/short_text.h"

// x rounded to a whole number, in a field at least 2 characters wide, never
// cut: "%2.f". The "." of an exponent form becomes decimal_separator, and a
// negative text whose other characters are all "0", "+", "E",
// decimal_separator or thousands_separator (a value that rounds to zero) is
// written without its "-".
short_text format_element_field(double x);
