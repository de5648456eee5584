// Bytes of a fuzz input in a heap block of exactly their size: a read one
// byte past them is then an overflow the address sanitizer reports, where a
// std::string's terminating NUL, or the input bytes that follow, would hide it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

class exact_copy {
  public:
    exact_copy(const std::uint8_t* data, std::size_t size)
        : bytes_(new std::uint8_t[size]), size_(size)
    {
        if (size > 0) std::memcpy(bytes_.get(), data, size);
    }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    std::string_view text() const { return {reinterpret_cast<const char*>(bytes_.get()), size_}; }

  private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_;
};
