// A count held as its decimal text, for a loop that writes its index at each
// step: counting up changes the last digit, and the digits before it only on
// a carry, where converting the index would make all of its digits anew. The
// text is what write_integer writes for the count (no sign, no leading
// zeros, "0" for zero).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/digit_words.h"

struct decimal_counter {
    // Counts from 0 to 10^20 - 1, past every 64-bit count.
    static constexpr std::size_t capacity = 20;

    // The digits end at the buffer's end; the bytes before them are '0', so
    // that a carry out of the first digit makes it "1" and needs no shift.
    char bytes[capacity];
    std::uint8_t length = 1;

    explicit decimal_counter(std::uint64_t start = 0)
    {
        for (char& byte : bytes) byte = '0';
        char digits[capacity + 8]; // and the 8 bytes past them that the digit writer uses
        length = static_cast<std::uint8_t>(write_decimal_digits(digits, start));
        for (std::size_t i = 0; i < length; ++i) bytes[capacity - length + i] = digits[i];
    }

    std::string_view view() const { return {bytes + capacity - length, length}; }
};

// Adds one to the count: the trailing 9s become 0s and the digit before them
// goes up by one; when that digit is one of the '0's before the text, the
// text grows by it. The count must be below 10^20 - 1.
inline void count_up(decimal_counter& counter)
{
    char* digit = counter.bytes + decimal_counter::capacity - 1;
    while (*digit == '9') *digit-- = '0';
    ++*digit;
    const char* const first = counter.bytes + decimal_counter::capacity - counter.length;
    if (digit < first) ++counter.length;
}
