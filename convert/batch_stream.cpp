#include "convert/batch_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "convert/batch_text.h"
#include "convert/utf8_text.h"
#include "io/unnamed_file.h"
#include "text/lines.h"

namespace velmora {
namespace {

bool IsHighBit(char byte) {
    return static_cast<unsigned char>(byte) >= 0x80;
}

// Whether the LF at pos ends a line. An LF always does, except when it
// follows a CR that is the second byte of a two-byte character (lead CR LF
// is the character lead CR, then the LF inside the line). That CR is a
// second byte when the run of high-bit bytes right in front of it has odd
// length: every byte behind an ASCII byte (and the text's start) begins a
// character, and from there the run's bytes pair up, so with an odd count
// its last byte is a lead that takes the CR.
bool IsLineEndLf(std::string_view text, std::size_t pos) {
    if (pos == 0 || text[pos - 1] != '\r') {
        return true;
    }
    std::size_t run = 0;
    for (std::size_t i = pos - 1; i > 0 && IsHighBit(text[i - 1]); --i) {
        ++run;
    }
    return run % 2 == 0;
}

// The end of the first line end at or after from in text (which starts at
// a line's start), or npos when there is none: every LF in valid UTF-8,
// IsLineEndLf's in GBK.
std::size_t EndOfNextLine(std::string_view text, std::size_t from, bool utf8) {
    for (std::size_t lf = text.find('\n', from); lf != std::string_view::npos;
         lf = text.find('\n', lf + 1)) {
        if (utf8 || IsLineEndLf(text, lf)) {
            return lf + 1;
        }
    }
    return std::string_view::npos;
}

// The last LF in text before before and at or after from, or npos: only that
// stretch is searched, so a long line is searched once whatever the number of
// reads it takes to arrive.
std::size_t LastLfIn(std::string_view text, std::size_t from, std::size_t before) {
    const std::size_t lf = text.substr(from, before - from).rfind('\n');
    return lf == std::string_view::npos ? lf : from + lf;
}

// A buffer of bytes that grows by realloc: a large block is then moved by
// remapping its pages instead of copying them, so a text held whole takes
// about its own size, not twice that while it grows.
class GrowingBuffer {
  public:
    GrowingBuffer() = default;
    ~GrowingBuffer() { std::free(data_); }
    GrowingBuffer(const GrowingBuffer&) = delete;
    GrowingBuffer& operator=(const GrowingBuffer&) = delete;

    char* data() const { return data_; }
    std::size_t capacity() const { return capacity_; }

    // Throws std::bad_alloc when the memory cannot be had.
    void Grow(std::size_t capacity) {
        void* grown = std::realloc(data_, capacity);
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        data_ = static_cast<char*>(grown);
        capacity_ = capacity;
    }

  private:
    char* data_ = nullptr;
    std::size_t capacity_ = 0;
};

// Reads a source in pieces into one growing buffer, hands on each block of
// whole lines as soon as it is complete and keeps the unfinished last line.
class TextStreamer {
  public:
    TextStreamer(ByteSource& source, BlockSink& sink, const StreamLimits& limits)
        : source_(source),
          sink_(sink),
          piece_size_(std::max<std::size_t>(limits.piece_size, 1)),
          held_in_memory_(limits.held_in_memory) {}

    StreamEnd Run() {
        while (MoreToCome()) {
            bool waited_for = false;
            const long long got = ReadPiece(waited_for);
            if (got < 0) {
                return StreamEnd::kReadFailed;
            }
            if (!TakeByteOrderMark()) {
                continue;
            }
            if (!DecideEncoding() || !HoldAside()) {
                return StreamEnd::kReadFailed;
            }
            if (mode_ != Mode::kHolding && !HandOnWholeLines()) {
                return StreamEnd::kSinkStopped;
            }
            // Lines that are done go out before the converter waits for more.
            if (waited_for && MoreToCome() && !source_.ReadyNow() && !sink_.Waiting()) {
                return StreamEnd::kSinkStopped;
            }
        }
        return StreamEnd::kDone;
    }

  private:
    enum class Mode {
        kAscii,    // no byte above 0x7F yet: GBK and UTF-8 read the same
        kGbk,      // decided: GBK
        kUtf8,     // decided: UTF-8
        kHolding,  // a high byte came from a source that cannot seek: wait
    };

    std::string_view Text() const { return {buffer_.data(), size_}; }

    // Whether more text may come: from the source, until its end or its
    // first NUL, or from the held text in the temporary file.
    bool MoreToCome() const { return !source_ended_ || replaying_; }

    // Room for one more piece behind what the buffer holds; a line longer
    // than the pieces makes the buffer grow.
    void MakeRoom() {
        if (buffer_.capacity() - size_ >= piece_size_) {
            return;
        }
        // The first time, a little more than a piece: the unfinished line
        // carried over to the next read then fits without growing.
        buffer_.Grow(std::max(2 * buffer_.capacity(), size_ + piece_size_ + piece_size_ / 16));
    }

    // One read of up to a piece, from the held text while it is read back,
    // else from the source: the bytes read (NUL and after not counted), -1
    // when either failed. waited_for tells that the read was the source's
    // and came back short, so that the source may have to be waited for.
    long long ReadPiece(bool& waited_for) {
        MakeRoom();
        char* const end = buffer_.data() + size_;
        if (replaying_) {
            std::string error;
            const long long got = held_.Read(end, piece_size_, error);
            if (got != 0) {
                size_ += got > 0 ? static_cast<std::size_t>(got) : 0;
                if (got < 0) {
                    sink_.Notice(error);
                }
                return got;
            }
            held_.Close();
            replaying_ = false;
            if (source_ended_) {
                return 0;
            }
        }
        const long long got = source_.Read(end, piece_size_);
        waited_for = got >= 0 && static_cast<std::size_t>(got) < piece_size_;
        if (got <= 0) {
            source_ended_ = got == 0;
            return got;
        }
        const auto count = static_cast<std::size_t>(got);
        const void* nul = std::memchr(end, '\0', count);
        if (nul != nullptr) {
            source_ended_ = true;  // nothing behind it is read
            size_ = static_cast<std::size_t>(static_cast<const char*>(nul) - buffer_.data());
        } else {
            size_ += count;
        }
        return got;
    }

    // The byte-order mark counts only as the text's first three bytes, which
    // may come in more than one read: false while that cannot be told yet.
    bool TakeByteOrderMark() {
        if (!at_start_) {
            return true;
        }
        const std::string_view text = Text();
        if (MoreToCome() && text.size() < kByteOrderMark.size() &&
            kByteOrderMark.starts_with(text)) {
            return false;
        }
        at_start_ = false;
        if (text.starts_with(kByteOrderMark)) {
            DropFront(kByteOrderMark.size());
        }
        return true;
    }

    // Settles the encoding once the text shows its first high byte; false
    // when reading ahead failed.
    bool DecideEncoding() {
        if (mode_ == Mode::kAscii) {
            const std::size_t high = scanned_ + FirstHighByte(Text().substr(scanned_));
            scanned_ = high;
            if (high == size_) {
                return true;
            }
            mode_ = Mode::kHolding;
            if (source_.Seekable() && MoreToCome()) {
                if (validity_.Feed(Text().substr(high)) && !ReadAheadForValidity()) {
                    return false;
                }
                scanned_ = size_;
                mode_ = validity_.Valid() ? Mode::kUtf8 : Mode::kGbk;
                return true;
            }
        }
        if (mode_ == Mode::kHolding) {
            const bool may_be_utf8 = validity_.Feed(Text().substr(scanned_));
            scanned_ = size_;
            if (!may_be_utf8) {
                mode_ = Mode::kGbk;
            } else if (!MoreToCome()) {
                mode_ = validity_.Valid() ? Mode::kUtf8 : Mode::kGbk;
            }
        }
        return true;
    }

    // Reads the rest of the text in pieces of a second buffer until it ends
    // or stops being UTF-8, then goes back to where the text continues.
    bool ReadAheadForValidity() {
        const long long resume = source_.Position();
        if (resume < 0) {
            return false;
        }
        const auto ahead = std::make_unique_for_overwrite<char[]>(piece_size_);
        while (true) {
            const long long got = source_.Read(ahead.get(), piece_size_);
            if (got < 0) {
                return false;
            }
            const std::string_view piece(ahead.get(), static_cast<std::size_t>(got));
            const std::string_view text = BytesToTextView(piece);
            if (!validity_.Feed(text) || got == 0 || text.size() < piece.size()) {
                break;
            }
        }
        return source_.SeekTo(resume);
    }

    // While the encoding is not known, a held text beyond the memory limit
    // goes to the temporary file, and once it is known, whatever the file
    // holds is read back from its start, ahead of the source. false when
    // the file failed.
    bool HoldAside() {
        std::string error;
        if (mode_ == Mode::kHolding && !held_.IsOpen() && size_ > held_in_memory_ &&
            !no_file_for_held_text_ && !held_.Create(error)) {
            no_file_for_held_text_ = true;
            sink_.Notice(error + "; the text is held in memory");
        }
        if (!held_.IsOpen() || replaying_) {
            return true;
        }
        if (!held_.Append(Text(), error)) {
            sink_.Notice(error);
            return false;
        }
        DropFront(size_);
        if (mode_ == Mode::kHolding) {
            return true;
        }
        if (!held_.Rewind()) {
            sink_.Notice("cannot read a temporary file back");
            return false;
        }
        replaying_ = true;
        return true;
    }

    // Hands on the lines that are complete (all of them once the text has
    // ended) and keeps the rest; false when the sink stopped.
    bool HandOnWholeLines() {
        const std::string_view text = Text();
        const bool utf8 = mode_ == Mode::kUtf8;
        std::size_t end = text.size();
        if (MoreToCome()) {
            end = utf8 ? EndOfLastUtf8Line(text, searched_) : EndOfLastGbkLine(text, searched_);
        }
        searched_ = text.size();
        const BlockEncoding encoding = utf8 ? BlockEncoding::kUtf8 : BlockEncoding::kGbk;
        // A text held in memory goes on in blocks of about a piece, so that
        // the converting threads copy no more than a piece each.
        std::size_t start = 0;
        while (start < end) {
            std::size_t cut = end;
            if (end - start > LongestCutBlock(piece_size_)) {
                cut = std::min(end, EndOfNextLine(text, start + piece_size_ - 1, utf8));
            }
            if (!sink_.Lines(text.substr(start, cut - start), encoding)) {
                return false;
            }
            start = cut;
        }
        DropFront(end);
        return true;
    }

    // In valid UTF-8 every LF ends a line (a CR in front of it with it).
    static std::size_t EndOfLastUtf8Line(std::string_view text, std::size_t from) {
        const std::size_t lf = LastLfIn(text, from, text.size());
        return lf == std::string_view::npos ? 0 : lf + 1;
    }

    void DropFront(std::size_t count) {
        if (count == 0) {
            return;
        }
        std::memmove(buffer_.data(), buffer_.data() + count, size_ - count);
        size_ -= count;
        scanned_ = scanned_ > count ? scanned_ - count : 0;
        searched_ = searched_ > count ? searched_ - count : 0;
    }

    ByteSource& source_;
    BlockSink& sink_;
    const std::size_t piece_size_;
    const std::size_t held_in_memory_;
    GrowingBuffer buffer_;
    std::size_t size_ = 0;
    // How much of the buffer has been looked at for the encoding, and for
    // line ends.
    std::size_t scanned_ = 0;
    std::size_t searched_ = 0;
    Mode mode_ = Mode::kAscii;
    Utf8Validity validity_;
    // The held text that went to the temporary file, and whether it is
    // being read back.
    UnnamedTemporaryFile held_;
    bool replaying_ = false;
    bool no_file_for_held_text_ = false;
    bool at_start_ = true;
    bool source_ended_ = false;
};

}  // namespace

std::size_t EndOfLastGbkLine(std::string_view text, std::size_t from) {
    std::size_t before = text.size();
    while (before > from) {
        const std::size_t lf = LastLfIn(text, from, before);
        if (lf == std::string_view::npos) {
            return 0;
        }
        if (IsLineEndLf(text, lf)) {
            return lf + 1;
        }
        before = lf;
    }
    return 0;
}

std::string_view GbkTextOfBlock(std::string_view block, BlockEncoding encoding,
                                std::string& storage) {
    if (encoding == BlockEncoding::kGbk) {
        return block;
    }
    storage.clear();
    AppendUtf8AsGbk(storage, block);
    return storage;
}

StreamEnd StreamBatchText(ByteSource& source, BlockSink& sink, const StreamLimits& limits) {
    return TextStreamer(source, sink, limits).Run();
}

}  // namespace velmora
