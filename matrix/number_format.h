// Ormelin's number format: the decimal separator of the user's locale, which
// its element field writes in the exponent form.
#pragma once

// The first character of the locale's decimal separator: "." when it cannot
// be read, is empty, or is not a single ASCII byte (only ASCII text is ever
// written). Read once at start-up and never changed.
extern char decimal_separator;

// Reads the decimal separator of the numeric category that the environment
// selects, without changing the process's locale: Ormelin's own module
// initialisation, which initialise_modules runs after the exception layer's.
// The thousands separator that the locale gives with it is kept nowhere: no
// element field holds one.
void read_number_format();
