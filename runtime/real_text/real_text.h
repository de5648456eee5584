// The two text forms of a binary64 value. Both depend on the value alone
// (no locale, no floating-point settings) and never allocate.
#pragma once

#include <cstdint>

#include "base/short_text.h"

// Scientific notation with 17 significant digits, a sign position and a
// three-digit exponent: 24 characters for every value,
// e.g. " 1.0000000000000001E-001".
short_text default_real_text(double x);

// Fixed notation rounded to a whole number, halves away from zero, e.g. "-3";
// 1 to 255 characters. A value whose digits would not fit is written in a
// short exponent form, e.g. " 1.0E+300".
short_text whole_real_text(double x);

// The forms of whole_real_text's text.
enum class whole_real_form : std::uint8_t {
    whole_number, // the digits, "-" before those of a negative value: "-3", "0", "-0"
    exponent,     // sign position, d1, ".", d2, "E", the exponent: " 1.0E+300"
    special,      // "Nan", "+Inf", "-Inf"
};

// The same text, and which form it is in `form`.
short_text whole_real_text(double x, whole_real_form& form);
