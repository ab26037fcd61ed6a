// Overwriting a file in place, with its old content kept aside to be put
// back when the write fails: the way to save into a file that an
// administrator prepared in a folder the user may not write, where no
// temporary file can be made beside it.
#include "io/in_place_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "io/files.h"
#include "io/unnamed_file.h"

namespace velmora::system_files {
namespace {

// The old content is copied and put back in pieces of this size.
constexpr std::size_t kCopyPiece = std::size_t{1} << 20;

class InPlaceFile final : public TemporaryFile {
  public:
    ~InPlaceFile() override { Remove(); }

    // Opens the file and keeps its content; false with Error set.
    bool Open(int directory_fd, const std::string& name);
    int Descriptor() const override { return fd_; }
    bool MoveOverTarget() override;

  private:
    bool KeepOldContent();
    bool KeepInFile();
    void PutBackOldContent();
    void Remove() override;

    int fd_ = -1;
    long long old_size_ = 0;
    bool done_ = false;  // the new content is complete and on disk
    // Where the old content is kept: the file, or memory when the file
    // could not be made.
    UnnamedTemporaryFile kept_;
    std::string kept_in_memory_;
};

bool InPlaceFile::Open(int directory_fd, const std::string& name) {
    do {
        fd_ = ::openat(directory_fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        return Fail("cannot replace", errno);
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        return Fail("cannot replace", errno);
    }
    if (!S_ISREG(info.st_mode)) {
        error_ = "cannot replace: not a regular file";
        done_ = true;  // nothing was changed: nothing to put back
        Remove();
        return false;
    }
    old_size_ = info.st_size;
    if (!KeepOldContent()) {
        done_ = true;
        return Fail("cannot replace", errno);
    }
    return SetPosition(fd_, 0) || Fail("cannot replace", errno);
}

// Reads size bytes at position at into buffer, all of them; false with
// errno set (EIO when the file has become shorter).
bool ReadAt(int fd, char* buffer, std::size_t size, long long at) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, buffer, size, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            errno = got == 0 ? EIO : errno;
            return false;
        }
        buffer += got;
        size -= static_cast<std::size_t>(got);
        at += got;
    }
    return true;
}

// Copies the old content aside; false with errno set when it fits neither
// a temporary file nor memory.
bool InPlaceFile::KeepOldContent() {
    try {
        std::string ignored;
        if (kept_.Create(ignored) && KeepInFile()) {
            return true;
        }
        kept_.Close();
        kept_in_memory_.resize(static_cast<std::size_t>(old_size_));
        return ReadAt(fd_, kept_in_memory_.data(), kept_in_memory_.size(), 0);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
}

bool InPlaceFile::KeepInFile() {
    const auto piece = std::make_unique_for_overwrite<char[]>(kCopyPiece);
    std::string error;
    for (long long at = 0; at < old_size_;) {
        const auto size = static_cast<std::size_t>(
            std::min<long long>(old_size_ - at, static_cast<long long>(kCopyPiece)));
        if (!ReadAt(fd_, piece.get(), size, at) ||
            !kept_.Append(std::string_view(piece.get(), size), error)) {
            return false;
        }
        at += static_cast<long long>(size);
    }
    return kept_.Rewind();
}

// Cuts the file to what was written (the writer writes from the start, in
// order) and puts it on disk.
bool InPlaceFile::MoveOverTarget() {
    const off_t length = ::lseek(fd_, 0, SEEK_CUR);
    if (length < 0 || ::ftruncate(fd_, length) != 0) {
        return Fail("cannot replace", errno);
    }
    if (!SyncToDisk(fd_)) {
        return Fail("flush failed", errno);
    }
    done_ = true;
    Remove();
    return true;
}

// Best effort, from the start: the old bytes go back over blocks that the
// file already had, so a full disk or a size limit cannot stop them.
void InPlaceFile::PutBackOldContent() {
    if (!SetPosition(fd_, 0)) {
        return;
    }
    if (!kept_.IsOpen()) {
        (void)WriteAllToDescriptor(fd_, kept_in_memory_);
    } else if (kept_.Rewind()) {
        auto piece = std::unique_ptr<char[]>(new (std::nothrow) char[kCopyPiece]);
        std::string error;
        long long got;
        while (piece != nullptr && (got = kept_.Read(piece.get(), kCopyPiece, error)) > 0 &&
               WriteAllToDescriptor(fd_, std::string_view(piece.get(), std::size_t(got)))) {
        }
    }
    (void)::ftruncate(fd_, old_size_);
    (void)SyncToDisk(fd_);
}

void InPlaceFile::Remove() {
    if (fd_ < 0) {
        return;
    }
    if (!done_) {
        PutBackOldContent();
    }
    ::close(fd_);
    fd_ = -1;
}

}  // namespace

bool SyncToDisk(int fd) {
    int synced;
    do {
        synced = ::fsync(fd);
    } while (synced != 0 && errno == EINTR);
    return synced == 0;
}

std::unique_ptr<TemporaryFile> OpenInPlace(int directory_fd, const std::string& name,
                                           std::string& error) {
    auto file = std::make_unique<InPlaceFile>();
    if (!file->Open(directory_fd, name)) {
        error = file->Error();
        return nullptr;
    }
    return file;
}

}  // namespace velmora::system_files
