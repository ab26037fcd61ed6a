// The atomic writer's temporary file on POSIX calls: unnamed (O_TMPFILE)
// where it can be, named from the start where it cannot, and moved over the
// target with renameat relative to the target's open directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "io/files.h"
#include "io/in_place_posix.h"
#include "io/leftovers_posix.h"
#include "io/paths.h"
#include "io/system_files.h"

namespace velmora::system_files {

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

// Opens the directory called name in base for the *at calls, never through
// a link: the caller has judged and followed every link itself. Read access
// lets the directory be synced and listed; a folder that may be written but
// not read (a drop box), or only passed through, is still usable through an
// O_PATH descriptor.
int OpenDirectory(int base, const char* name) {
    constexpr int kFlags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd;
    do {
        fd = ::openat(base, name, O_RDONLY | kFlags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EACCES) {
        fd = ::openat(base, name, O_PATH | kFlags);
    }
    return fd;
}

// The rule the system's protected_symlinks applies when it opens a path: in
// a folder that is sticky and that others may write to, a link is followed
// only when it belongs to the one who follows it or to the folder's owner.
// Anybody else could have put it there to aim someone's save at their own
// files. A sticky folder that only a group may write to (a team's shared
// folder, mode 1775) is shared as well, though the system's rule leaves it
// out.
bool IsPlantedLink(int directory_fd, const struct stat& link) {
    struct stat folder {};
    if (::fstat(directory_fd, &folder) != 0) {
        return true;  // nothing known about the folder: not followed
    }
    const bool shared =
        (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & (S_IWOTH | S_IWGRP)) != 0;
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

// Whether new files can be made in the directory, for this process.
bool FolderWritable(int directory_fd) {
    return ::faccessat(directory_fd, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

constexpr const char* kPlantedLink =
    "refusing to follow a link planted by another user in a shared folder";

class PosixTemporaryFile final : public TemporaryFile {
  public:
    ~PosixTemporaryFile() override { Remove(); }

    int Descriptor() const override { return fd_; }
    bool MoveOverTarget() override;

    // The steps of CreateTemporaryFile, in order; each false with Error set.
    bool FindPlace(const std::string& target);
    bool CheckReplaceable(mode_t& mode, bool& replacing);
    bool Create(mode_t mode, bool keep_mode);

    int DirectoryDescriptor() const { return directory_fd_; }
    const std::string& Name() const { return name_; }

  private:
    bool WalkToLastPart(std::string_view path, std::string& last, int& links);
    bool StepInto(const std::string& name, int& links);
    bool FollowLink(const std::string& name, const struct stat& link, std::string& last,
                    int& links);
    bool CreateUnnamed(mode_t mode);
    bool CreateNamed(mode_t mode);
    bool NameTheUnnamed();
    template <class MakeName>
    bool TakeFreshName(const char* what, MakeName&& make_name);
    void ForgetTemporaryName();
    void Remove() override;

    // The directory the file is finally written in (links followed) and the
    // name there; every later step works relative to the open directory, so
    // a folder renamed or replaced meanwhile cannot redirect the save.
    int directory_fd_ = -1;
    std::string name_;
    std::string temp_name_;  // the temporary file's name, while it has one
    int removal_slot_ = -1;  // where a signal finds temp_name_, or -1
    int fd_ = -1;
    bool unnamed_ = false;
};

// Finds the directory the target is finally written in and its name there,
// walking the path one folder at a time and judging every link on the way
// where it lies, the folders' links as well as the last part's: a link that
// another user planted in a shared folder must not lead the save anywhere,
// whether it stands for the file or for a folder on its path. Saving through
// a link to the file updates the file it points to and keeps the link, as
// writing the file in place would; a missing file at the end of a link is
// created there.
bool PosixTemporaryFile::FindPlace(const std::string& target) {
    directory_fd_ = OpenDirectory(AT_FDCWD, ".");
    if (directory_fd_ < 0) {
        return Fail("cannot create", errno);
    }
    int links = 0;
    if (!WalkToLastPart(target, name_, links)) {
        return false;
    }
    for (;;) {
        struct stat info {};
        if (::fstatat(directory_fd_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(info.st_mode)) {
            return true;  // a missing name is created, other failures show next
        }
        std::string last;
        if (!FollowLink(name_, info, last, links)) {
            return false;
        }
        name_ = std::move(last);
    }
}

// Steps into each folder of path in turn, from the open directory (from the
// root for an absolute path), and gives the last part, which is not entered:
// "." for a path that ends in a slash.
bool PosixTemporaryFile::WalkToLastPart(std::string_view path, std::string& last, int& links) {
    if (path.starts_with('/')) {
        const int root = OpenDirectory(AT_FDCWD, "/");
        if (root < 0) {
            return Fail("cannot create", errno);
        }
        ::close(directory_fd_);
        directory_fd_ = root;
    }
    const std::string prefix = DirectoryPrefix(path);
    std::string_view folders = prefix;
    while (!folders.empty()) {
        const std::size_t slash = folders.find('/');
        const std::string_view part = folders.substr(0, slash);
        folders.remove_prefix(slash == std::string_view::npos ? folders.size() : slash + 1);
        if (!part.empty() && part != "." && !StepInto(std::string(part), links)) {
            return false;
        }
    }
    last = LastPart(path);
    return true;
}

// Makes the folder called name in the open directory the open directory,
// following it where it is a link.
bool PosixTemporaryFile::StepInto(const std::string& name, int& links) {
    struct stat info {};
    if (::fstatat(directory_fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return Fail("cannot create", errno);
    }
    if (S_ISLNK(info.st_mode)) {
        std::string last;
        return FollowLink(name, info, last, links) && StepInto(last, links);
    }
    // Opened without following: a folder that was swapped for a link since
    // it was looked at fails here instead of being followed unjudged.
    const int next = OpenDirectory(directory_fd_, name.c_str());
    if (next < 0) {
        return Fail("cannot create", errno);
    }
    ::close(directory_fd_);
    directory_fd_ = next;
    return true;
}

// Follows the link called name in the open directory, which link describes,
// up to the last part of what it holds; false when it is planted, or one
// link too many.
bool PosixTemporaryFile::FollowLink(const std::string& name, const struct stat& link,
                                    std::string& last, int& links) {
    if (++links > kMaxLinks) {
        return Fail("cannot create", ELOOP);
    }
    if (IsPlantedLink(directory_fd_, link)) {
        error_ = kPlantedLink;
        Remove();
        return false;
    }
    std::string content;
    if (!ReadLinkAt(directory_fd_, name, content)) {
        return Fail("cannot create", errno);
    }
    // An absolute link starts from the root; a relative one from the folder
    // the link lies in, which is still the open directory.
    return WalkToLastPart(content, last, links);
}

// A new file gets the usual permissions (0666 less the umask); a replaced
// one keeps its own, and one we may not write stays as it is.
bool PosixTemporaryFile::CheckReplaceable(mode_t& mode, bool& replacing) {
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

bool PosixTemporaryFile::Create(mode_t mode, bool keep_mode) {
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
bool PosixTemporaryFile::CreateUnnamed(mode_t mode) {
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

// Gives the file a fresh temporary name beside the target, by make_name
// (which returns 0, or an errno number): a name that a leftover of a crashed
// process with our process id still holds is taken by none of the ways, and
// the counter moves on. The name is claimed for removal before it exists, so
// a signal at any later moment finds it; a name that was not made is
// forgotten without being removed.
template <class MakeName>
bool PosixTemporaryFile::TakeFreshName(const char* what, MakeName&& make_name) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temp_name_ = TemporaryName(name_, static_cast<unsigned long>(::getpid()));
        removal_slot_ = leftovers::ClaimRemoval(directory_fd_, temp_name_);
        const int err = make_name();
        if (err == 0) {
            return true;
        }
        leftovers::ReleaseRemoval(removal_slot_);
        temp_name_.clear();
        if (err != EEXIST) {
            return Fail(what, err);
        }
    }
    return Fail(what, EEXIST);
}

bool PosixTemporaryFile::CreateNamed(mode_t mode) {
    return TakeFreshName("cannot create", [this, mode] {
        do {
            fd_ = ::openat(directory_fd_, temp_name_.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        } while (fd_ < 0 && errno == EINTR);
        return fd_ >= 0 ? 0 : errno;
    });
}

// Gives the complete unnamed file a temporary name beside the target; linkat
// cannot replace an existing name, the rename that follows can.
bool PosixTemporaryFile::NameTheUnnamed() {
    std::string proc_path;
    errno = ENOENT;  // the reason when /proc answers for another file
    if (!ReachableThroughProc(fd_, proc_path)) {
        return Fail("cannot replace", errno);
    }
    return TakeFreshName("cannot replace", [this, &proc_path] {
        return ::linkat(AT_FDCWD, proc_path.c_str(), directory_fd_, temp_name_.c_str(),
                        AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
    });
}

bool PosixTemporaryFile::MoveOverTarget() {
    if (!SyncToDisk(fd_)) {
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

// The name is released only after it is gone: a signal in between removes
// a name that no longer exists, which does no harm.
void PosixTemporaryFile::ForgetTemporaryName() {
    temp_name_.clear();
    leftovers::ReleaseRemoval(removal_slot_);
}

void PosixTemporaryFile::Remove() {
    CloseIfOpen(fd_);
    if (!temp_name_.empty()) {
        ::unlinkat(directory_fd_, temp_name_.c_str(), 0);
        ForgetTemporaryName();
    }
    CloseIfOpen(directory_fd_);
    unnamed_ = false;
}

}  // namespace

long long WriteSome(int fd, std::string_view bytes) {
    ssize_t n;
    do {
        n = ::write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    return n;
}

std::unique_ptr<TemporaryFile> CreateTemporaryFile(const std::string& target, LockedFolder locked,
                                                   std::string& error) {
    auto file = std::make_unique<PosixTemporaryFile>();
    mode_t mode = 0666;
    bool replacing = false;
    if (!file->FindPlace(target) || !file->CheckReplaceable(mode, replacing)) {
        error = file->Error();
        return nullptr;
    }
    if (locked == LockedFolder::kWriteInPlace && replacing &&
        !FolderWritable(file->DirectoryDescriptor())) {
        return OpenInPlace(file->DirectoryDescriptor(), file->Name(), error);
    }
    leftovers::RemoveClaimedFilesOnEndingSignals();
    leftovers::RemoveLeftoversOf(file->DirectoryDescriptor(), file->Name());
    if (!file->Create(mode, replacing)) {
        error = file->Error();
        return nullptr;
    }
    return file;
}

}  // namespace velmora::system_files

namespace velmora {

void FailWritesBeyondFileSizeLimit() {
    // Ignored, SIGXFSZ no longer ends the process and the write fails with
    // EFBIG, which the writers handle like any other failed write.
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace velmora
