// A batch file's text read in pieces: the same lines, in the same encoding,
// as BatchTextOfFile, GbkTextOf and SplitLines give for the whole file, with
// memory bounded by the piece size (and by the longest line).
//
// The text is handed on in blocks of whole lines, each ending at a line end
// that the whole text has there too; the last block may end without one. A
// block goes on as soon as its lines are complete, so a reader that waits
// for its input still sees every line that has arrived.
//
// The encoding is decided once per text, as for the whole file: while the
// text is ASCII it reads the same either way, so blocks go on at once. At
// its first byte above 0x7F the rest of the text decides; a source that can
// seek is read ahead to the text's end (or its first fault) and set back,
// while from a pipe the text is held from that line on until a fault shows
// (GBK) or the text ends (UTF-8). A held text larger than a few megabytes
// goes to an unnamed temporary file and is read back from there once its
// encoding is known, so that memory stays bounded whatever the pipe holds.
//
// The text ends at its first NUL: nothing behind it is read.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

// Where a batch file's bytes come from.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Up to size bytes into buffer: the count, 0 at the end, -1 on failure.
    virtual long long Read(char* buffer, std::size_t size) = 0;
    // Whether a Read now would return without waiting for a writer.
    virtual bool ReadyNow() const { return true; }
    // Whether Position and SeekTo work (a regular file).
    virtual bool Seekable() const { return false; }
    virtual long long Position() const { return -1; }
    virtual bool SeekTo(long long /*position*/) { return false; }
};

enum class BlockEncoding {
    kGbk,   // the block is the program's text as it is (ASCII too)
    kUtf8,  // the block is valid UTF-8, to be made GBK (AppendUtf8AsGbk)
};

// Receives the blocks in order.
class BlockSink {
  public:
    virtual ~BlockSink() = default;
    // One block of lines; false stops the reading (an output failed).
    virtual bool Lines(std::string_view block, BlockEncoding encoding) = 0;
    // The input has to be waited for: pass on everything done so far.
    virtual bool Waiting() = 0;
    // Something the user should hear about that does not stop the reading
    // (no temporary file could be made for a held text), or the reason why
    // it stopped when the source's own error does not say it.
    virtual void Notice(const std::string& /*message*/) {}
};

// The GBK text of a block: the block itself, or its conversion in storage.
std::string_view GbkTextOfBlock(std::string_view block, BlockEncoding encoding,
                                std::string& storage);

enum class StreamEnd {
    kDone,         // the text ended (the input's end or its first NUL)
    kReadFailed,   // the source failed; the blocks before went on
    kSinkStopped,  // the sink returned false
};

// Large enough that a read costs little per line, small enough that the
// buffers of both threads stay within a few megabytes.
inline constexpr std::size_t kStreamPieceSize = std::size_t{512} << 10;

// How much of a text from a pipe is held in memory while its encoding is
// not known yet; beyond it the text goes to an unnamed temporary file.
inline constexpr std::size_t kHeldInMemory = std::size_t{4} << 20;

struct StreamLimits {
    std::size_t piece_size = kStreamPieceSize;  // the size of each read
    std::size_t held_in_memory = kHeldInMemory;
};

// The longest block StreamBatchText cuts from a text of lines of a piece
// or less: a longer block is one long line of its own.
constexpr std::size_t LongestCutBlock(std::size_t piece_size) {
    return 2 * piece_size;
}

// Reads the source to the end of its text in reads of a piece each and
// hands the text's lines to sink, in blocks of about a piece each (a longer
// line is a block of its own). Where no temporary file can be made, the
// sink hears why and the held text stays in memory.
StreamEnd StreamBatchText(ByteSource& source, BlockSink& sink, const StreamLimits& limits = {});

// The end of the last line end in text whose LF lies at or after from (0
// when there is none), where text starts at the start of a line of the
// program's GBK text. The lines in front of that point and behind it are
// the lines of the whole text there, so the two parts can be cut apart.
std::size_t EndOfLastGbkLine(std::string_view text, std::size_t from = 0);

}  // namespace velmora
