// The bytes of an image file fetched by range, so that a reader takes only
// the parts it needs: from a file held whole in memory, or read part by part
// from a file on disk into storage of the reader's own.
#pragma once

#include <cstdint>

#include "backtrace/byte_cursor.h"

class file_source {
  public:
    virtual std::uint64_t size() const = 0;
    // The `count` bytes at `offset`; empty when they do not all lie inside
    // the file or cannot be had. Valid as long as the source is.
    virtual byte_span fetch(std::uint64_t offset, std::uint64_t count) = 0;

  protected:
    ~file_source() = default;
};

// A file held whole in memory: its parts are views into it.
class memory_source final : public file_source {
  public:
    explicit memory_source(byte_span file) : file_(file) {}
    std::uint64_t size() const override { return file_.size(); }
    byte_span fetch(std::uint64_t offset, std::uint64_t count) override
    {
        if (offset > file_.size() || count > file_.size() - offset) return {};
        return file_.subspan(offset, count);
    }

  private:
    byte_span file_;
};
