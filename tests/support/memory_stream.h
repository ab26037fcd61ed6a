// The converter's streaming path in memory, for the tests and the fuzz
// target: a file handed out a few bytes at a time, as a pipe hands out what
// its writer has written so far, and the results gathered in a string.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/stream_convert.h"
#include "convert/batch_stream.h"

namespace velmora::testing {

// Hands out at most `most` bytes per read, and can seek when told to be a
// regular file.
class MemorySource : public ByteSource {
  public:
    MemorySource(std::string_view bytes, std::size_t most, bool seekable)
        : bytes_(bytes), most_(most), seekable_(seekable) {}
    long long Read(char* buffer, std::size_t size) override {
        const std::size_t count = std::min({size, most_, bytes_.size() - position_});
        if (count > 0) {
            std::memcpy(buffer, bytes_.data() + position_, count);
        }
        position_ += count;
        return static_cast<long long>(count);
    }
    bool Seekable() const override { return seekable_; }
    long long Position() const override { return static_cast<long long>(position_); }
    bool SeekTo(long long position) override {
        position_ = static_cast<std::size_t>(position);
        return true;
    }

  private:
    std::string_view bytes_;
    std::size_t most_;
    bool seekable_;
    std::size_t position_ = 0;
};

// Gathers the results lines in text.
class MemoryOutput : public ResultsOutput {
  public:
    bool PutResults(std::string_view results) override {
        text.append(results);
        return true;
    }
    bool Flush() override { return true; }
    std::string text;
};

}  // namespace velmora::testing
