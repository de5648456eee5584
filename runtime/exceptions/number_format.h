// The number format settings of the user's locale.
#pragma once

// Read once at start-up by the exception layer and never changed: the first
// character of the locale's decimal and thousands separators.
extern char decimal_separator;
extern char thousands_separator;

// Reads the separators of the numeric category that the environment
// selects, without changing the process's locale. A separator that cannot be
// read, is empty, or whose first character is not a single ASCII byte falls
// back to "." and "," (only ASCII text is ever written).
void read_number_format();
