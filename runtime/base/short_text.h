// A text of at most 255 bytes held in place: the result type of the real
// text forms and of back-trace lines. Appending past 255 bytes cuts the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/digit_words.h"

struct short_text {
    static constexpr std::size_t capacity = 255;

    std::uint8_t length = 0;
    char bytes[capacity];

    std::string_view view() const { return {bytes, length}; }

    void append(char c)
    {
        if (length < capacity) bytes[length++] = c;
    }

    void append(std::string_view s)
    {
        const std::size_t n = s.size() < capacity - length ? s.size() : capacity - length;
        if (n == 0) return;
        std::memcpy(bytes + length, s.data(), n);
        length = static_cast<std::uint8_t>(length + n);
    }

    void append_repeated(char c, std::size_t n)
    {
        while (n-- > 0 && length < capacity) bytes[length++] = c;
    }

    // The decimal digits of `value`, zero-padded on the left to `min_digits`.
    void append_decimal(std::uint64_t value, std::size_t min_digits = 1)
    {
        char digits[20 + 8]; // up to 20 digits, and the 8 bytes past them that the writer uses
        const auto n = static_cast<std::size_t>(write_decimal_digits(digits, value));
        append_repeated('0', n < min_digits ? min_digits - n : 0);
        append(std::string_view(digits, n));
    }
};
