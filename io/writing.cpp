// Writing, the same on every system: every byte to a descriptor, and the
// atomic writer's steps around the system's temporary file
// (atomic_writer_posix.cpp, atomic_writer_win32.cpp).
#include <atomic>
#include <cerrno>
#include <string>

#include "io/files.h"
#include "io/system_files.h"

namespace velmora {

bool WriteAllToDescriptor(int fd, std::string_view bytes) {
    // A single write may store fewer bytes than asked (interrupted by a
    // signal, or the disk or a size limit nearly reached); the rest goes in
    // the next call, which then reports the error if there is one.
    while (!bytes.empty()) {
        const long long n = system_files::WriteSome(fd, bytes);
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            // No progress and no error: treat as a full disk rather than loop.
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace system_files {

bool TemporaryFile::Fail(const char* what, int err) {
    error_ = std::string(what) + ": " + SystemErrorText(err);
    Remove();
    return false;
}

std::string TemporaryPrefix(std::string_view name) {
    std::string prefix = ".";
    prefix.append(name.substr(0, 64)).push_back('.');
    return prefix;
}

std::string TemporaryName(std::string_view name, unsigned long process_id) {
    static std::atomic<unsigned> counter{0};
    return TemporaryPrefix(name) + std::to_string(process_id) + "." +
           std::to_string(counter.fetch_add(1)) + ".tmp";
}

}  // namespace system_files

AtomicFileWriter::AtomicFileWriter(std::string target, LockedFolder locked)
    : target_(std::move(target)), locked_(locked) {}

AtomicFileWriter::~AtomicFileWriter() = default;

bool AtomicFileWriter::Open() {
    if (temporary_ != nullptr) {
        error_ = "already open";
        return false;
    }
    error_.clear();
    if (target_.empty()) {
        error_ = "no file name";
        return false;
    }
    temporary_ = system_files::CreateTemporaryFile(target_, locked_, error_);
    return temporary_ != nullptr;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
    if (temporary_ == nullptr) {
        return NotOpen();
    }
    if (WriteAllToDescriptor(temporary_->Descriptor(), bytes)) {
        return true;
    }
    error_ = "write failed: " + SystemErrorText(errno);
    Abandon();
    return false;
}

bool AtomicFileWriter::Commit() {
    if (temporary_ == nullptr) {
        return NotOpen();
    }
    const bool moved = temporary_->MoveOverTarget();
    if (!moved) {
        error_ = temporary_->Error();
    }
    temporary_.reset();
    return moved;
}

void AtomicFileWriter::Abandon() {
    temporary_.reset();
}

// Keeps the reason of an earlier failure: that is what the caller wants to
// hear, not that the writer is closed now.
bool AtomicFileWriter::NotOpen() {
    if (error_.empty()) {
        error_ = "not open";
    }
    return false;
}

}  // namespace velmora
