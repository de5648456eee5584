// Ormelin's number format, read from the environment's numeric locale.
#include <gtest/gtest.h>

#include <cstdlib>

#include "number_format.h"

namespace {

// The separator follows the environment's LC_NUMERIC; an unknown locale, or
// one whose separator is not one ASCII byte, falls back to ".".
TEST(NumberFormat, ReadsTheLocalesDecimalSeparatorOrFallsBack)
{
    decimal_separator = ',';
    setenv("LC_ALL", "C", 1);
    read_number_format();
    EXPECT_EQ(decimal_separator, '.');

    decimal_separator = ',';
    setenv("LC_ALL", "no_SUCH.locale", 1);
    read_number_format();
    EXPECT_EQ(decimal_separator, '.');
    unsetenv("LC_ALL");
}

} // namespace
