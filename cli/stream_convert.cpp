#include "cli/stream_convert.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "text/lines.h"

namespace velmora {
namespace {

// The size of a cache line: what one thread writes must not share a line
// with what the other writes, or each write stalls the other core.
constexpr std::size_t kCacheLine = 64;

// Empties a results buffer and makes room for a block's results at once:
// a buffer that grew a little with every block would be moved to fresh
// memory (whose pages the system must clear) each time. Field-book angles
// give about three bytes of results per byte of input.
void PrepareResults(std::string& results, std::size_t block_size) {
    results.clear();
    results.reserve(block_size * 4);
}

// The reading thread gathers the lines it converts itself in a buffer of
// about this size, which goes to the output whenever it fills: the output
// is called once for many lines, and the buffer stays small. A line longer
// than this goes to the output as it is, so that a huge line is never
// copied.
constexpr std::size_t kHandOnSize = std::size_t{8} << 10;

// A second thread that converts one block at a time into its own results.
class BlockWorker {
  public:
    explicit BlockWorker(const LineConversion& conversion)
        : conversion_(conversion), thread_([this] { Run(); }) {}
    ~BlockWorker() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    BlockWorker(const BlockWorker&) = delete;
    BlockWorker& operator=(const BlockWorker&) = delete;

    // Hands the worker a copy of the block: the reader reuses its buffer.
    void Start(std::string_view block, BlockEncoding encoding, bool starts_text) {
        {
            const std::lock_guard lock(mutex_);
            job_.block.reserve(block.size() + block.size() / 8);
            job_.block.assign(block);
            job_.encoding = encoding;
            job_.starts_text = starts_text;
            job_.state = State::kQueued;
        }
        wake_.notify_all();
    }

    // Waits for the block's results; they stay valid until the next Start.
    // What the worker threw (std::bad_alloc) is thrown here instead.
    std::string_view Wait() {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return job_.state == State::kDone; });
        job_.state = State::kIdle;
        if (job_.failure != nullptr) {
            std::rethrow_exception(std::exchange(job_.failure, nullptr));
        }
        return job_.results;
    }

  private:
    enum class State { kIdle, kQueued, kDone };

    // The worker's own buffers, on cache lines of their own.
    struct alignas(kCacheLine) Job {
        std::string block;
        std::string results;
        std::string utf8_storage;
        BlockEncoding encoding = BlockEncoding::kGbk;
        bool starts_text = false;
        State state = State::kIdle;
        std::exception_ptr failure;  // what the conversion threw
    };

    void Run() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return stopping_ || job_.state == State::kQueued; });
            if (stopping_) {
                return;
            }
            // The reading thread touches the job only through Start and Wait,
            // which wait for the state: the conversion needs no lock.
            lock.unlock();
            // An exception must not leave the thread, which would end the
            // process: it goes to the reading thread with the results.
            try {
                PrepareResults(job_.results, job_.block.size());
                AppendOutputLinesOf(job_.results,
                                    GbkTextOfBlock(job_.block, job_.encoding, job_.utf8_storage),
                                    job_.starts_text, conversion_);
            } catch (...) {
                job_.failure = std::current_exception();
            }
            lock.lock();
            job_.state = State::kDone;
            wake_.notify_all();
        }
    }

    const LineConversion& conversion_;  // the reading thread's, never changed
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    Job job_;
    std::thread thread_;
};

// Converts blocks in order: alone while the input is small, then on two
// workers that take the blocks in turn while this thread only reads and
// writes. Reading and writing are a small part of the work, so the two
// converting threads keep both cores busy; with this thread converting every
// other block itself, its reads and writes held the other core idle for a
// third of the time.
class ConvertingSink : public BlockSink {
    // A worker and whether it holds a block whose results are not out yet.
    struct Turn {
        std::unique_ptr<BlockWorker> worker;
        bool busy = false;
    };

  public:
    ConvertingSink(ResultsOutput& output, const LineConversion& conversion,
                   const ConvertSettings& settings)
        : output_(output), conversion_(conversion), settings_(settings) {}

    bool Lines(std::string_view block, BlockEncoding encoding) override {
        converted_ += block.size();
        // Whether the block holds the text's first line, which the
        // conversion may treat apart (a header).
        const bool starts_text = std::exchange(starts_text_, false);
        // A block of one long line is converted here, where it is not
        // copied: a worker would copy it whole.
        if (!parallel_ || converted_ <= settings_.parallel_after ||
            block.size() < settings_.parallel_block ||
            block.size() > LongestCutBlock(settings_.piece_size)) {
            return Finish() && ConvertHere(block, encoding, starts_text);
        }
        // The worker whose turn it is has the block before last, if any:
        // those results go out first, and the other worker's block after
        // them at the next turn, which keeps the input's order.
        Turn& turn = turns_[next_];
        if (turn.worker == nullptr && !StartWorker(turn)) {
            return Finish() && ConvertHere(block, encoding, starts_text);
        }
        next_ = 1 - next_;
        if (turn.busy && !output_.PutResults(turn.worker->Wait())) {
            turn.busy = false;
            return false;
        }
        turn.worker->Start(block, encoding, starts_text);
        turn.busy = true;
        return true;
    }

    bool Waiting() override { return Finish() && output_.Flush(); }

    void Notice(const std::string& message) override {
        if (settings_.notice) {
            settings_.notice(message);
        }
    }

    // Writes the results still being made, in input order: the older block
    // is the one of the worker whose turn comes next.
    bool Finish() {
        for (int i = 0; i < 2; ++i) {
            Turn& turn = turns_[next_];
            next_ = 1 - next_;
            if (turn.busy) {
                turn.busy = false;
                if (!output_.PutResults(turn.worker->Wait())) {
                    return false;
                }
            }
        }
        return true;
    }

  private:
    // Starts the worker of a turn; false when the system cannot start a
    // thread (too many, or no memory for its stack): the conversion then
    // goes on in this thread alone.
    bool StartWorker(Turn& turn) {
        try {
            turn.worker = std::make_unique<BlockWorker>(conversion_);
            return true;
        } catch (const std::system_error&) {
            parallel_ = false;
            return false;
        }
    }

    // Line by line into a small buffer that goes to the output whenever it
    // fills, and at the block's end; a huge line goes on without being
    // copied. Once the output failed, nothing more goes to it.
    bool ConvertHere(std::string_view block, BlockEncoding encoding, bool starts_text) {
        std::string& results = here_.results;
        results.clear();
        bool ok = true;
        const auto hand_on = [&] {
            ok = ok && output_.PutResults(results);
            results.clear();
        };
        // The values go into results between the pieces, so a full buffer
        // is handed on when the next piece comes.
        const auto put = [&](std::string_view piece) {
            if (piece.size() >= kHandOnSize) {
                hand_on();
                ok = ok && output_.PutResults(piece);
                return;
            }
            results.append(piece);
            if (results.size() >= kHandOnSize) {
                hand_on();
            }
        };
        PutOutputLinesOf(results, put, GbkTextOfBlock(block, encoding, here_.utf8_storage),
                         starts_text, conversion_);
        hand_on();
        return ok;
    }

    // This thread's buffers, apart from the workers'.
    struct alignas(kCacheLine) Here {
        std::string utf8_storage;
        std::string results;
    };

    ResultsOutput& output_;
    const LineConversion& conversion_;
    const ConvertSettings settings_;
    bool parallel_ = settings_.parallel;
    Here here_;
    std::size_t converted_ = 0;
    bool starts_text_ = true;
    Turn turns_[2];
    int next_ = 0;  // the worker whose turn comes next
};

}  // namespace

StreamEnd ConvertBatchStream(ByteSource& source, ResultsOutput& output,
                             const LineConversion& conversion, const ConvertSettings& settings) {
    ConvertingSink sink(output, conversion, settings);
    const StreamEnd end = StreamBatchText(
        source, sink,
        {.piece_size = settings.piece_size, .held_in_memory = settings.held_in_memory});
    // Whatever stopped the reading, the blocks converted so far go out.
    const bool finished = sink.Finish();
    return end == StreamEnd::kDone && !finished ? StreamEnd::kSinkStopped : end;
}

long long InputFileSource::Read(char* buffer, std::size_t size) {
    return file_.Read(buffer, size, error_);
}

bool InputFileSource::SeekTo(long long position) {
    if (file_.SeekTo(position)) {
        return true;
    }
    error_ = "read error: cannot go back in the file";
    return false;
}

}  // namespace velmora
