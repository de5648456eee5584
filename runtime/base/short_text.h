// A text of at most 255 bytes held in place: the result type of the real
// text forms and of back-trace lines. Appending past 255 bytes cuts the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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
        char reversed[20];
        std::size_t n = 0;
        do {
            reversed[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        append_repeated('0', n < min_digits ? min_digits - n : 0);
        while (n > 0) append(reversed[--n]);
    }
};
