// Ormelin's number format: the separators of the user's locale, which its
// element field uses.
#pragma once

// The first character of the locale's decimal separator: "." when it cannot
// be read, is empty, or is not a single ASCII byte (only ASCII text is ever
// written). Read once at start-up and never changed.
extern char decimal_separator;

// The first character of the locale's thousands separator, under the same
// rule with "," in its place. No field ever holds one as a separator; a
// negative field made only of zeros, signs, exponent marks and the two
// separators loses its "-".
extern char thousands_separator;

// Reads both separators of the numeric category that the environment selects,
// without changing the process's locale: Ormelin's own module initialisation,
// which initialise_modules runs after the exception layer's.
void read_number_format();
