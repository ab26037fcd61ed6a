// The converter's data path: a batch file read in pieces (batch_stream.h),
// its lines converted, by two worker threads in turn once the input is
// large, and the results written in input order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "convert/batch_stream.h"
#include "convert/line_conversion.h"
#include "io/input_file.h"

namespace velmora {

// Where the results go.
class ResultsOutput {
  public:
    virtual ~ResultsOutput() = default;
    // The next bytes of the output lines (whole lines, or a huge line's
    // pieces); false when the output failed.
    virtual bool PutResults(std::string_view results) = 0;
    // Passes on everything put so far.
    virtual bool Flush() = 0;
};

struct ConvertSettings {
    std::size_t piece_size = kStreamPieceSize;
    // The workers start only once this much text (the first piece) has been
    // converted here: a small input is done before a thread would have
    // started.
    std::size_t parallel_after = kStreamPieceSize;
    // A block smaller than this (from a pipe that trickles) is converted on
    // the reading thread: handing it over would cost more than it saves.
    std::size_t parallel_block = std::size_t{32} << 10;
    bool parallel = true;
    // How much of a text from a pipe is held in memory until its encoding
    // is known (see StreamLimits).
    std::size_t held_in_memory = kHeldInMemory;
    // Told what the user should hear about (BlockSink::Notice).
    std::function<void(const std::string&)> notice = {};
};

// Converts the text of one batch file into output, each line as conversion
// says. The results are the same bytes whatever the settings. When a second
// thread cannot be started, the conversion goes on in this one; running out
// of memory throws std::bad_alloc, here or from a worker's block.
StreamEnd ConvertBatchStream(ByteSource& source, ResultsOutput& output,
                             const LineConversion& conversion, const ConvertSettings& settings);

// An InputFile as a ByteSource; the reason of a failure is kept.
class InputFileSource : public ByteSource {
  public:
    explicit InputFileSource(InputFile& file) : file_(file) {}
    long long Read(char* buffer, std::size_t size) override;
    bool ReadyNow() const override { return file_.ReadyNow(); }
    bool Seekable() const override { return file_.Seekable(); }
    long long Position() const override { return file_.Position(); }
    bool SeekTo(long long position) override;
    const std::string& Error() const { return error_; }

  private:
    InputFile& file_;
    std::string error_;
};

}  // namespace velmora
