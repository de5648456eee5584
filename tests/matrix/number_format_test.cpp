// Ormelin's number format, read from the environment's numeric locale.
#include <gtest/gtest.h>

#include <cstdlib>

#include "number_format.h"

namespace {

// The separators follow the environment's LC_NUMERIC; an unknown locale, or
// one whose separator is empty or not one ASCII byte, falls back to "." and
// "," (the C locale has no thousands separator).
TEST(NumberFormat, ReadsTheLocalesSeparatorsOrFallsBack)
{
    for (const char* locale : {"C", "no_SUCH.locale"}) {
        decimal_separator = ',';
        thousands_separator = 'x';
        setenv("LC_ALL", locale, 1);
        read_number_format();
        EXPECT_EQ(decimal_separator, '.') << locale;
        EXPECT_EQ(thousands_separator, ',') << locale;
    }
    unsetenv("LC_ALL");
}

// A locale whose thousands separator is one ASCII byte gives it ("." in
// de_DE, beside its decimal comma), compiled into the build tree.
TEST(NumberFormat, ReadsAnAsciiThousandsSeparator)
{
    setenv("LOCPATH", LOCALE_PATH, 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    read_number_format();
    EXPECT_EQ(decimal_separator, ',');
    EXPECT_EQ(thousands_separator, '.');
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
    decimal_separator = '.';
    thousands_separator = ',';
}

} // namespace
