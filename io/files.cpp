// Whole-file reading and atomic whole-file writing on POSIX calls.
//
// Reasons for failures come from our own short table rather than strerror:
// once the window toolkit has set the locale, strerror would answer in the
// user's language and encoding, and these texts end up next to GBK bytes.
#include "io/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

#include "io/paths.h"
#include "io/posix_reading.h"

namespace velmora {

namespace {

bool Refuse(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

constexpr const char* kTooLarge = "larger than 2 GiB";

// Reads are asked for in pieces of this size when the length is not known.
constexpr std::size_t kReadChunk = 64 * 1024;

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A named pipe is opened without waiting for a writer; once open, its reads
// may wait for the writer again, as reading standard input does.
bool MakeBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Reads exactly size bytes, or fewer when the file shrank meanwhile.
bool ReadKnownSize(int fd, std::size_t size, std::string& data, std::string& error) {
    data.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data.data() + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return Refuse(error, "read error: " + SystemErrorText(errno));
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return true;
}

using posix_reading::IsReadableKind;
using posix_reading::NamedPipes;
using posix_reading::WaitReadable;

// The kind is checked again on the open descriptor: the file may have been
// replaced since its name was looked at.
bool ReadOpenFile(int fd, NamedPipes pipes, std::string& data, std::string& error) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return Refuse(error, SystemErrorText(errno));
    }
    if (!IsReadableKind(info.st_mode, pipes, error)) {
        return false;
    }
    if (S_ISFIFO(info.st_mode)) {
        if (!MakeBlocking(fd)) {
            return Refuse(error, SystemErrorText(errno));
        }
        return ReadAllFromDescriptor(fd, data, error);
    }
    // The size decides before any byte is read, so a file of 2 GiB or more
    // (sparse or not) is refused at once.
    if (info.st_size > kMaxBlockSize) {
        return Refuse(error, kTooLarge);
    }
    return ReadKnownSize(fd, static_cast<std::size_t>(info.st_size), data, error);
}

// Devices and sockets are refused by name before they are opened: opening a
// device can itself wait or have effects (a tape rewinds, a terminal attaches).
bool IsReadableByName(const std::string& name, NamedPipes pipes, std::string& error) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) {
        return Refuse(error, SystemErrorText(errno));
    }
    return IsReadableKind(info.st_mode, pipes, error);
}

}  // namespace

bool ReadAllFromDescriptor(int fd, std::string& data, std::string& error) {
    data.clear();
    error.clear();
    // One byte beyond the limit is asked for, so an over-long stream is
    // noticed without reading the rest of it.
    constexpr std::size_t kLimit = static_cast<std::size_t>(kMaxBlockSize) + 1;
    try {
        while (data.size() < kLimit) {
            const std::size_t old_size = data.size();
            const std::size_t want = std::min(kReadChunk, kLimit - old_size);
            data.resize(old_size + want);
            const ssize_t n = ::read(fd, data.data() + old_size, want);
            data.resize(old_size + static_cast<std::size_t>(n > 0 ? n : 0));
            if (n == 0) {
                return true;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitReadable(fd)) {
                continue;
            }
            if (n < 0) {
                const int err = errno;
                data.clear();
                return Refuse(error, "read error: " + SystemErrorText(err));
            }
        }
    } catch (const std::bad_alloc&) {
        data.clear();
        return Refuse(error, SystemErrorText(ENOMEM));
    }
    data.clear();
    return Refuse(error, kTooLarge);
}

namespace {

bool ReadNamedFile(const std::string& name, NamedPipes pipes, std::string& data,
                   std::string& error) {
    data.clear();
    error.clear();
    if (name.empty()) {
        return Refuse(error, "no file name");
    }
    if (!IsReadableByName(name, pipes, error)) {
        return false;
    }
    const int fd = OpenRetrying(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return Refuse(error, SystemErrorText(errno));
    }
    bool ok;
    try {
        ok = ReadOpenFile(fd, pipes, data, error);
    } catch (const std::bad_alloc&) {
        ok = Refuse(error, SystemErrorText(ENOMEM));
    }
    ::close(fd);
    if (!ok) {
        data.clear();
    }
    return ok;
}

}  // namespace

bool ReadWholeFileReporting(const std::string& name, std::string& data, std::string& error) {
    return ReadNamedFile(name, NamedPipes::kRead, data, error);
}

std::string ReadWholeFile(const std::string& name, std::string& error) {
    std::string data;
    ReadNamedFile(name, NamedPipes::kRefuse, data, error);
    return data;
}

// ---------------------------------------------------------------------------
// Atomic replacement

void FailWritesBeyondFileSizeLimit() {
    // Ignored, SIGXFSZ no longer ends the process and the write fails with
    // EFBIG, which the writers handle like any other failed write.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool WriteAllToDescriptor(int fd, std::string_view bytes) {
    // A single write may store fewer bytes than asked (interrupted by a
    // signal, or the disk or a size limit nearly reached); the rest goes in
    // the next call, which then reports the error if there is one.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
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

namespace {

// The directory part of a path with its trailing slash ("" for a bare name).
std::string DirectoryPrefix(std::string_view path) {
    const std::size_t slash = LastSeparator(path, '/', PathEncoding::kSingleByte);
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// The last part of a path. A path ending in a slash names the directory
// itself, which "." stands for.
std::string LastPart(std::string_view path) {
    const std::string_view name = path.substr(DirectoryPrefix(path).size());
    return name.empty() ? std::string(".") : std::string(name);
}

void CloseIfOpen(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Opens a directory for the *at calls, relative to base. Read access lets
// the directory be synced and listed; a folder that may be written but not
// read (a drop box) is still usable through an O_PATH descriptor.
int OpenDirectory(int base, const std::string& path) {
    const char* name = path.empty() ? "." : path.c_str();
    int fd;
    do {
        fd = ::openat(base, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EACCES) {
        fd = ::openat(base, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    return fd;
}

// The rule the system's protected_symlinks applies when it opens a path: in
// a folder that is sticky and writable by all, a link is followed only when
// it belongs to the one who follows it or to the folder's owner. Anybody
// else could have put it there to aim someone's save at their own files.
bool IsPlantedLink(int directory_fd, const struct stat& link) {
    struct stat folder {};
    if (::fstat(directory_fd, &folder) != 0) {
        return true;  // nothing known about the folder: not followed
    }
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return shared && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

bool ReadLinkAt(int directory_fd, const std::string& name, std::string& content) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length =
            ::readlinkat(directory_fd, name.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            content.assign(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The system's own limit on links followed in one path.
constexpr int kMaxLinks = 40;

// ---------------------------------------------------------------------------
// Removal of named temporary files when a signal ends the process.
//
// The handler may run at any moment, in any thread, so it reads nothing but
// this fixed table: each slot holds a directory descriptor and a name in it,
// and the descriptor, stored last and atomically, says whether the slot is in
// use. A writer claims a slot before its file gets the name and clears it
// only once the name is gone (renamed or removed), so the handler at worst
// removes a name that no longer exists. A process with more named temporary
// files at once than slots leaves the rest to the next save's sweep.

constexpr int kRemovalSlots = 16;

struct PendingRemoval {
    std::atomic<bool> claimed{false};
    std::atomic<int> directory_fd{-1};
    char name[NAME_MAX + 1] = {};
};

PendingRemoval pending_removals[kRemovalSlots];

static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

extern "C" void RemovePendingFilesAndEnd(int signal_number) {
    for (PendingRemoval& pending : pending_removals) {
        const int directory_fd = pending.directory_fd.load();
        if (directory_fd >= 0) {
            ::unlinkat(directory_fd, pending.name, 0);
        }
    }
    // The signal's own action then ends the process, so whoever waits for it
    // sees it end by this signal, as it would have without the handler. The
    // signal is blocked while its handler runs and arrives on return.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A signal that is ignored (nohup, a background job) stays ignored, and one
// the program handles itself stays its own.
void RemoveTemporaryFilesOnEndingSignals() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = RemovePendingFilesAndEnd;
        sigemptyset(&action.sa_mask);
        for (const int signal_number : kEndingSignals) {
            sigaddset(&action.sa_mask, signal_number);
        }
        action.sa_flags = SA_RESTART;
        for (const int signal_number : kEndingSignals) {
            struct sigaction current {};
            if (::sigaction(signal_number, nullptr, &current) == 0 &&
                (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL) {
                ::sigaction(signal_number, &action, nullptr);
            }
        }
    });
}

// Claims a slot for name in directory_fd; -1 when all are taken.
int ClaimRemovalSlot(int directory_fd, const std::string& name) {
    if (name.size() > NAME_MAX) {
        return -1;
    }
    for (int slot = 0; slot < kRemovalSlots; ++slot) {
        PendingRemoval& pending = pending_removals[slot];
        bool expected = false;
        if (pending.claimed.compare_exchange_strong(expected, true)) {
            std::memcpy(pending.name, name.c_str(), name.size() + 1);
            pending.directory_fd.store(directory_fd);
            return slot;
        }
    }
    return -1;
}

void ReleaseRemovalSlot(int& slot) {
    if (slot >= 0) {
        pending_removals[slot].directory_fd.store(-1);
        pending_removals[slot].claimed.store(false);
        slot = -1;
    }
}

// ---------------------------------------------------------------------------
// Temporary names and the leftovers of dead processes.

// The start of every temporary name for this target. The start of the
// target's name only helps a person recognise a leftover; it is kept short
// so that the whole name stays within the 255-byte limit.
std::string TemporaryPrefix(const std::string& name) {
    std::string prefix = ".";
    prefix.append(name, 0, 64).push_back('.');
    return prefix;
}

// A name of our own in the target's directory, so the final rename stays on
// one file system. Process id and a per-process counter keep two saves of the
// same file (in this process or another) from sharing a temporary file.
std::string TemporaryName(const std::string& name) {
    static std::atomic<unsigned> counter{0};
    return TemporaryPrefix(name) + std::to_string(::getpid()) + "." +
           std::to_string(counter.fetch_add(1)) + ".tmp";
}

// Reads the decimal number at the start of text, moving past it; nullopt for
// no digits or a number beyond ten digits.
std::optional<long long> TakeNumber(std::string_view& text) {
    std::size_t digits = 0;
    long long value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + (text[digits] - '0');
        if (++digits > 10) {
            return std::nullopt;
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    text.remove_prefix(digits);
    return value;
}

// The process id in a name of the form PREFIX PID "." N ".tmp", the form
// TemporaryName gives; nullopt for any other name.
std::optional<pid_t> LeftoverProcess(std::string_view entry, const std::string& prefix) {
    if (!entry.starts_with(prefix)) {
        return std::nullopt;
    }
    entry.remove_prefix(prefix.size());
    const std::optional<long long> pid = TakeNumber(entry);
    if (!pid || *pid <= 0 || *pid > INT_MAX || !entry.starts_with('.')) {
        return std::nullopt;
    }
    entry.remove_prefix(1);
    if (!TakeNumber(entry) || entry != ".tmp") {
        return std::nullopt;
    }
    return static_cast<pid_t>(*pid);
}

bool ProcessIsGone(pid_t pid) {
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the named temporary files of this target that a killed process
// (or a power cut) left behind. Only names of our own form whose process is
// gone, and only regular files of this user with no other name, so nothing
// that someone else put there, nor a file linked from elsewhere, is touched.
// A process id is checked on this machine: a live writer on another machine
// or in another process namespace sharing the folder could lose its
// temporary file, which makes that save fail and keeps its previous file.
void RemoveLeftovers(int directory_fd, const std::string& name) {
    const int listing_fd = ::openat(directory_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing_fd < 0) {
        return;  // a folder that may not be read: its leftovers stay
    }
    DIR* listing = ::fdopendir(listing_fd);
    if (listing == nullptr) {
        ::close(listing_fd);
        return;
    }
    const std::string prefix = TemporaryPrefix(name);
    while (const dirent* entry = ::readdir(listing)) {
        const std::optional<pid_t> pid = LeftoverProcess(entry->d_name, prefix);
        struct stat info {};
        if (pid && ProcessIsGone(*pid) &&
            ::fstatat(directory_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1) {
            ::unlinkat(directory_fd, entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

// Whether the file behind fd can be reached as /proc/self/fd/N, which is how
// an unnamed file gets its name (linkat with AT_EMPTY_PATH would need a
// privilege the user rarely has). Without /proc it cannot.
bool ReachableThroughProc(int fd, std::string& proc_path) {
    proc_path = "/proc/self/fd/" + std::to_string(fd);
    struct stat through_proc {};
    struct stat direct {};
    return ::stat(proc_path.c_str(), &through_proc) == 0 && ::fstat(fd, &direct) == 0 &&
           through_proc.st_ino == direct.st_ino && through_proc.st_dev == direct.st_dev;
}

constexpr const char* kPlantedLink =
    "refusing to follow a link planted by another user in a shared folder";

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string target) : target_(std::move(target)) {}

AtomicFileWriter::~AtomicFileWriter() {
    Abandon();
}

bool AtomicFileWriter::Open() {
    if (fd_ >= 0) {
        error_ = "already open";
        return false;
    }
    Abandon();  // a directory kept from a failed attempt
    error_.clear();
    if (target_.empty()) {
        error_ = "no file name";
        return false;
    }
    mode_t mode = 0666;
    bool replacing = false;
    if (!FindPlace() || !CheckReplaceable(mode, replacing)) {
        Abandon();
        return false;
    }
    RemoveTemporaryFilesOnEndingSignals();
    RemoveLeftovers(directory_fd_, name_);
    return CreateTemporary(mode, replacing);
}

// Opens the target's directory and follows links at the last part of the
// path, one at a time, each relative to the directory it lies in. Saving
// through a symbolic link updates the file it points to and keeps the link,
// as writing the file in place would; a missing file at the end of a link
// is created there.
bool AtomicFileWriter::FindPlace() {
    directory_fd_ = OpenDirectory(AT_FDCWD, DirectoryPrefix(target_));
    if (directory_fd_ < 0) {
        return Fail("cannot create", errno);
    }
    name_ = LastPart(target_);
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::fstatat(directory_fd_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(info.st_mode)) {
            return true;  // a missing name is created, other failures show next
        }
        if (links == kMaxLinks) {
            return Fail("cannot create", ELOOP);
        }
        if (IsPlantedLink(directory_fd_, info)) {
            error_ = kPlantedLink;
            return false;
        }
        std::string content;
        if (!ReadLinkAt(directory_fd_, name_, content)) {
            return Fail("cannot create", errno);
        }
        // An absolute link starts from the root; a relative one from the
        // directory the link lies in, which directory_fd_ still holds.
        const int next = OpenDirectory(content.starts_with('/') ? AT_FDCWD : directory_fd_,
                                       DirectoryPrefix(content));
        if (next < 0) {
            return Fail("cannot create", errno);
        }
        ::close(directory_fd_);
        directory_fd_ = next;
        name_ = LastPart(content);
    }
}

// A new file gets the usual permissions (0666 less the umask); a replaced
// one keeps its own, and one we may not write stays as it is.
bool AtomicFileWriter::CheckReplaceable(mode_t& mode, bool& replacing) {
    struct stat info {};
    if (::fstatat(directory_fd_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT || Fail("cannot create", errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return Fail("cannot replace", EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        error_ = "cannot replace: not a regular file";
        return false;
    }
    if (::faccessat(directory_fd_, name_.c_str(), W_OK, 0) != 0) {
        return Fail("cannot replace", errno);
    }
    mode = info.st_mode & 07777;
    replacing = true;
    return true;
}

bool AtomicFileWriter::CreateTemporary(mode_t mode, bool keep_mode) {
    if (!CreateUnnamed(mode) && !CreateNamed(mode)) {
        return false;
    }
    // The umask applied at creation; an existing file's bits are restored as
    // they were. Best effort: a file system that keeps no modes still gets
    // the data.
    if (keep_mode) {
        ::fchmod(fd_, mode);
    }
    return true;
}

// Any failure here (a file system or kernel without O_TMPFILE, no /proc)
// leaves the named way to try, which reports a failure of its own.
bool AtomicFileWriter::CreateUnnamed(mode_t mode) {
    int fd;
    do {
        fd = ::openat(directory_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    std::string proc_path;
    if (fd >= 0 && !ReachableThroughProc(fd, proc_path)) {
        CloseIfOpen(fd);
    }
    fd_ = fd;
    unnamed_ = fd >= 0;
    return unnamed_;
}

bool AtomicFileWriter::CreateNamed(mode_t mode) {
    // A leftover of a crashed process with our process id could hold a name;
    // O_EXCL notices it and the counter moves on.
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temp_name_ = TemporaryName(name_);
        // Claimed before the name exists, so a signal at any later moment
        // finds it.
        removal_slot_ = ClaimRemovalSlot(directory_fd_, temp_name_);
        do {
            fd_ = ::openat(directory_fd_, temp_name_.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ >= 0) {
            return true;
        }
        const int err = errno;
        // Not ours: the name is forgotten without being removed.
        ReleaseRemovalSlot(removal_slot_);
        temp_name_.clear();
        if (err != EEXIST) {
            return Fail("cannot create", err);
        }
    }
    return Fail("cannot create", EEXIST);
}

bool AtomicFileWriter::Write(std::string_view bytes) {
    if (fd_ < 0) {
        return NotOpen();
    }
    return WriteAll(bytes);
}

bool AtomicFileWriter::WriteAll(std::string_view bytes) {
    return WriteAllToDescriptor(fd_, bytes) || Fail("write failed", errno);
}

// Gives the complete unnamed file a temporary name beside the target; linkat
// cannot replace an existing name, the rename that follows can.
bool AtomicFileWriter::NameTheUnnamed() {
    std::string proc_path;
    errno = ENOENT;  // the reason when /proc answers for another file
    if (!ReachableThroughProc(fd_, proc_path)) {
        return Fail("cannot replace", errno);
    }
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temp_name_ = TemporaryName(name_);
        removal_slot_ = ClaimRemovalSlot(directory_fd_, temp_name_);
        if (::linkat(AT_FDCWD, proc_path.c_str(), directory_fd_, temp_name_.c_str(),
                     AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        const int err = errno;
        ReleaseRemovalSlot(removal_slot_);
        temp_name_.clear();
        if (err != EEXIST) {
            return Fail("cannot replace", err);
        }
    }
    return Fail("cannot replace", EEXIST);
}

bool AtomicFileWriter::Commit() {
    if (fd_ < 0) {
        return NotOpen();
    }
    int synced;
    do {
        synced = ::fsync(fd_);
    } while (synced != 0 && errno == EINTR);
    if (synced != 0) {
        return Fail("flush failed", errno);
    }
    if (unnamed_ && !NameTheUnnamed()) {
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    // close reports late write errors of some file systems. EINTR is not one:
    // the data is already synced and Linux has released the descriptor, so
    // retrying could close a descriptor reused meanwhile.
    if (::close(fd) != 0 && errno != EINTR) {
        return Fail("close failed", errno);
    }
    if (::renameat(directory_fd_, temp_name_.c_str(), directory_fd_, name_.c_str()) != 0) {
        return Fail("cannot replace", errno);
    }
    ForgetTemporaryName();
    // The directory entry itself is flushed so the new file survives a power
    // cut. The rename has already happened, so a failure here (a directory
    // held without read access cannot be synced) does not fail the save.
    ::fsync(directory_fd_);
    CloseIfOpen(directory_fd_);
    return true;
}

// Keeps the reason of an earlier failure: that is what the caller wants to
// hear, not that the writer is closed now.
bool AtomicFileWriter::NotOpen() {
    if (error_.empty()) {
        error_ = "not open";
    }
    return false;
}

// The name is released only after it is gone: a signal in between removes
// a name that no longer exists, which does no harm.
void AtomicFileWriter::ForgetTemporaryName() {
    temp_name_.clear();
    ReleaseRemovalSlot(removal_slot_);
}

void AtomicFileWriter::Abandon() {
    CloseIfOpen(fd_);
    if (!temp_name_.empty()) {
        ::unlinkat(directory_fd_, temp_name_.c_str(), 0);
        ForgetTemporaryName();
    }
    CloseIfOpen(directory_fd_);
    unnamed_ = false;
}

bool AtomicFileWriter::Fail(const char* what, int err) {
    error_ = std::string(what) + ": " + SystemErrorText(err);
    Abandon();
    return false;
}

}  // namespace velmora
