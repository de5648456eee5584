// The text forms of reals as first written: the digits of the working value
// produced one by one, then rounded digit by digit. Kept unchanged as the
// reference that the run-time layer's faster conversion must match byte for
// byte; compiled into the tests only.
#pragma once

#include <cstdint>
#include <string>

namespace reference {

struct digits {
    static constexpr int capacity = 20;

    std::uint8_t digit[capacity] = {};
    int count = 0;
    int point = 0;
};

digits decimal_significand(double x);
digits round_significand(const digits& s, int k);
std::string default_real_text(double x);
std::string whole_real_text(double x);

} // namespace reference
