// The two text forms of a binary64 value. Both depend on the value alone
// (no locale, no floating-point settings) and never allocate.
#pragma once

#include "base/short_text.h"

// Scientific notation with 17 significant digits, a sign position and a
// three-digit exponent: 24 characters for every value,
// e.g. " 1.0000000000000001E-001".
short_text default_real_text(double x);

// Fixed notation rounded to a whole number, halves away from zero, e.g. "-3";
// 1 to 255 characters. A value whose digits would not fit is written in a
// short exponent form, its sign position, two digits around
// `decimal_separator` and the exponent, e.g. " 1.0E+300".
short_text whole_real_text(double x, char decimal_separator = '.');
