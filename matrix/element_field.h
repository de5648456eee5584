// Ormelin's element field ("%2.f"), laid out with the locale's decimal separator.
#pragma once

#include "base/short_text.h"

// x rounded to a whole number, in a field at least 2 characters wide, never
// cut: "%2.f". The "." of an exponent form becomes decimal_separator, and a
// negative value that rounds to zero is written without its "-".
short_text format_element_field(double x);
