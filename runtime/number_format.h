// The number format settings of the user's locale, and the element field
// ("%2.f") that is laid out with them.
#pragma once

#include "short_text.h"

// Read once at start-up by the exception layer and never changed: the first
// character of the locale's decimal and thousands separators.
extern char decimal_separator;
extern char thousands_separator;

// Reads the separators of the LC_NUMERIC category that the environment
// selects, without changing the process's locale. A separator that cannot be
// read, is empty, or whose first character is not a single ASCII byte falls
// back to "." and "," (only ASCII text is ever written).
void read_number_format();

// x rounded to a whole number, in a field at least 2 characters wide, never
// cut: "%2.f". The "." of an exponent form becomes decimal_separator, and a
// negative value that rounds to zero is written without its "-".
short_text format_element_field(double x);
