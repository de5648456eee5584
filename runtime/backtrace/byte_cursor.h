// A bounded reader of little-endian bytes: the only code that touches the
// bytes of an image or of its debug sections. Every read checks the bytes
// left first; a read past the end marks the cursor failed, and from then on
// every read returns zero, so damaged data can only yield "not found".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

using byte_span = std::span<const std::uint8_t>;

class byte_cursor {
  public:
    byte_cursor() = default;
    explicit byte_cursor(byte_span bytes) : base_(bytes.data()), end_(bytes.size()) {}

    bool failed() const { return failed_; }
    bool at_end() const { return position_ == end_; }
    std::uint64_t left() const { return end_ - position_; }
    // Offsets count from the start of the span the cursor was made from.
    std::uint64_t offset() const { return position_; }
    std::uint64_t end_offset() const { return end_; }

    // A cursor over the same span, at `offset`, with the same end; failed
    // when `offset` lies beyond the end.
    byte_cursor at(std::uint64_t offset) const
    {
        byte_cursor moved = *this;
        if (failed_ || offset > end_) {
            moved.fail();
        } else {
            moved.position_ = offset;
        }
        return moved;
    }

    // The next `count` bytes as a cursor of their own (offsets unchanged);
    // this cursor moves past them.
    byte_cursor take(std::uint64_t count)
    {
        byte_cursor part = *this;
        if (!ensure(count)) {
            part.fail();
            return part;
        }
        part.end_ = position_ + count;
        position_ += count;
        return part;
    }

    void skip(std::uint64_t count)
    {
        if (ensure(count)) position_ += count;
    }

    // Skips `count` items of `size` bytes each (a table index).
    void skip_items(std::uint64_t count, std::uint64_t size)
    {
        if (size != 0 && count > left() / size) {
            fail();
        } else {
            skip(count * size);
        }
    }

    std::uint8_t read_u8()
    {
        if (!ensure(1)) return 0;
        return base_[position_++];
    }

    // A little-endian unsigned value of `size` bytes, 1 to 8.
    std::uint64_t read_unsigned(std::uint64_t size)
    {
        if (size == 0 || size > 8 || !ensure(size)) {
            fail();
            return 0;
        }
        std::uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i)
            value |= static_cast<std::uint64_t>(base_[position_ + i]) << (8 * i);
        position_ += size;
        return value;
    }

    std::uint16_t read_u16() { return static_cast<std::uint16_t>(read_unsigned(2)); }
    std::uint32_t read_u32() { return static_cast<std::uint32_t>(read_unsigned(4)); }
    std::uint64_t read_u64() { return read_unsigned(8); }

    // A section offset: 8 bytes in the 64-bit DWARF format, 4 otherwise.
    std::uint64_t read_offset(bool is64) { return read_unsigned(is64 ? 8 : 4); }

    // The initial length of a DWARF unit: 0xffffffff announces the 64-bit
    // format and an 8-byte length; the other values from 0xfffffff0 are reserved.
    std::uint64_t read_initial_length(bool& is64)
    {
        is64 = false;
        const std::uint32_t length = read_u32();
        if (length < 0xfffffff0u) return length;
        if (length == 0xffffffffu) {
            is64 = true;
            return read_u64();
        }
        fail();
        return 0;
    }

    // Bits past the 64th are dropped; the value must end before the bytes do.
    std::uint64_t read_uleb128()
    {
        std::uint64_t value = 0;
        unsigned shift = 0;
        while (ensure(1)) {
            const std::uint8_t byte = base_[position_++];
            if (shift < 64) value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) return value;
            if (shift < 64) shift += 7;
        }
        return 0;
    }

    std::int64_t read_sleb128()
    {
        std::uint64_t value = 0;
        unsigned shift = 0;
        while (ensure(1)) {
            const std::uint8_t byte = base_[position_++];
            if (shift < 64) value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if (shift < 64) shift += 7;
            if ((byte & 0x80) == 0) {
                if (shift < 64 && (byte & 0x40) != 0) value |= ~std::uint64_t{0} << shift;
                return static_cast<std::int64_t>(value);
            }
        }
        return 0;
    }

    // A text ended by a zero byte (not part of the result).
    std::string_view read_cstring()
    {
        for (std::uint64_t i = position_; i < end_; ++i) {
            if (base_[i] == 0) {
                const std::string_view text(reinterpret_cast<const char*>(base_) + position_,
                                            i - position_);
                position_ = i + 1;
                return text;
            }
        }
        fail();
        return {};
    }

  private:
    bool ensure(std::uint64_t count)
    {
        if (failed_ || count > end_ - position_) {
            fail();
            return false;
        }
        return true;
    }

    void fail()
    {
        failed_ = true;
        position_ = end_;
    }

    const std::uint8_t* base_ = nullptr;
    std::uint64_t position_ = 0;
    std::uint64_t end_ = 0;
    bool failed_ = false;
};
