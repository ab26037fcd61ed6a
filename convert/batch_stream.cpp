#include "convert/batch_stream.h"

#include <algorithm>
#include <cstring>

#include "convert/batch_text.h"
#include "convert/utf8_text.h"
#include "text/lines.h"

namespace velmora {
namespace {

bool IsHighBit(char byte) {
    return static_cast<unsigned char>(byte) >= 0x80;
}

std::size_t FirstHighByte(std::string_view text, std::size_t from) {
    const auto found =
        std::find_if(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), IsHighBit);
    return static_cast<std::size_t>(found - text.begin());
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

// Reads a source in pieces into one growing buffer, hands on each block of
// whole lines as soon as it is complete and keeps the unfinished last line.
class TextStreamer {
  public:
    TextStreamer(ByteSource& source, BlockSink& sink, std::size_t piece_size, bool drain)
        : source_(source),
          sink_(sink),
          piece_size_(std::max<std::size_t>(piece_size, 1)),
          drain_(drain) {}

    StreamEnd Run() {
        while (!text_ended_) {
            const long long asked = static_cast<long long>(piece_size_);
            const long long got = ReadPiece();
            if (got < 0) {
                return StreamEnd::kReadFailed;
            }
            if (!TakeByteOrderMark()) {
                continue;
            }
            if (!DecideEncoding()) {
                return StreamEnd::kReadFailed;
            }
            if (mode_ != Mode::kHolding && !HandOnWholeLines()) {
                return StreamEnd::kSinkStopped;
            }
            // Lines that are done go out before the converter waits for more.
            if (!text_ended_ && got < asked && !source_.ReadyNow() && !sink_.Waiting()) {
                return StreamEnd::kSinkStopped;
            }
        }
        return DrainRest() ? StreamEnd::kDone : StreamEnd::kReadFailed;
    }

  private:
    enum class Mode {
        kAscii,    // no byte above 0x7F yet: GBK and UTF-8 read the same
        kGbk,      // decided: GBK
        kUtf8,     // decided: UTF-8
        kHolding,  // a high byte came from a source that cannot seek: wait
    };

    std::string_view Text() const { return {buffer_.get(), size_}; }

    // Room for one more piece behind what the buffer holds; a line longer
    // than the pieces makes the buffer grow.
    void MakeRoom() {
        if (capacity_ - size_ >= piece_size_) {
            return;
        }
        // The first time, a little more than a piece: the unfinished line
        // carried over to the next read then fits without growing.
        const std::size_t capacity =
            std::max(2 * capacity_, size_ + piece_size_ + piece_size_ / 16);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_ > 0) {
            std::memcpy(grown.get(), buffer_.get(), size_);
        }
        buffer_ = std::move(grown);
        capacity_ = capacity;
    }

    // One read of up to a piece: the bytes read (NUL and after not counted),
    // -1 when the source failed. The text ends at the input's end and at the
    // first NUL.
    long long ReadPiece() {
        MakeRoom();
        const long long got = source_.Read(buffer_.get() + size_, piece_size_);
        if (got <= 0) {
            text_ended_ = got == 0;
            return got;
        }
        const auto count = static_cast<std::size_t>(got);
        const void* nul = std::memchr(buffer_.get() + size_, '\0', count);
        if (nul != nullptr) {
            text_ended_ = true;
            nul_seen_ = true;
            size_ = static_cast<std::size_t>(static_cast<const char*>(nul) - buffer_.get());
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
        if (!text_ended_ && text.size() < kByteOrderMark.size() &&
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
            const std::size_t high = FirstHighByte(Text(), scanned_);
            scanned_ = high;
            if (high == size_) {
                return true;
            }
            mode_ = Mode::kHolding;
            if (source_.Seekable() && !text_ended_) {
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
            } else if (text_ended_) {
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

    // Hands on the lines that are complete (all of them once the text has
    // ended) and keeps the rest; false when the sink stopped. Only the bytes
    // read since the last call can hold a new line end, so a line longer
    // than the pieces is not searched again with every read.
    bool HandOnWholeLines() {
        const std::string_view text = Text();
        std::size_t end = text.size();
        if (!text_ended_) {
            end = mode_ == Mode::kUtf8 ? EndOfLastUtf8Line(text, searched_)
                                       : EndOfLastGbkLine(text, searched_);
        }
        searched_ = text.size();
        if (end == 0) {
            return true;
        }
        const BlockEncoding encoding =
            mode_ == Mode::kUtf8 ? BlockEncoding::kUtf8 : BlockEncoding::kGbk;
        if (!sink_.Lines(text.substr(0, end), encoding)) {
            return false;
        }
        DropFront(end);
        return true;
    }

    // In valid UTF-8 every LF ends a line (a CR in front of it with it).
    static std::size_t EndOfLastUtf8Line(std::string_view text, std::size_t from) {
        const std::size_t lf = text.rfind('\n');
        return lf == std::string_view::npos || lf < from ? 0 : lf + 1;
    }

    void DropFront(std::size_t count) {
        if (count == 0) {
            return;
        }
        std::memmove(buffer_.get(), buffer_.get() + count, size_ - count);
        size_ -= count;
        scanned_ = std::min(scanned_, size_);
        searched_ = std::min(searched_, size_);
    }

    // Reads what follows a NUL to the input's end, when asked to.
    bool DrainRest() {
        if (!drain_ || !nul_seen_) {
            return true;
        }
        MakeRoom();
        long long got;
        while ((got = source_.Read(buffer_.get(), capacity_)) > 0) {
        }
        return got == 0;
    }

    ByteSource& source_;
    BlockSink& sink_;
    const std::size_t piece_size_;
    const bool drain_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    // How much of the buffer has been looked at for the encoding, and for
    // line ends.
    std::size_t scanned_ = 0;
    std::size_t searched_ = 0;
    Mode mode_ = Mode::kAscii;
    Utf8Validity validity_;
    bool at_start_ = true;
    bool text_ended_ = false;
    bool nul_seen_ = false;
};

}  // namespace

std::size_t EndOfLastGbkLine(std::string_view text, std::size_t from) {
    std::size_t before = text.size();
    while (before > from) {
        const std::size_t lf = text.rfind('\n', before - 1);
        if (lf == std::string_view::npos || lf < from) {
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

StreamEnd StreamBatchText(ByteSource& source, BlockSink& sink, std::size_t piece_size,
                          bool drain_after_text) {
    return TextStreamer(source, sink, piece_size, drain_after_text).Run();
}

}  // namespace velmora
