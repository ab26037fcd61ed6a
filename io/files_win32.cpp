// Whole-file reading and atomic whole-file writing on Win32 calls: what
// files.cpp does on POSIX ones, with the same reasons for failures.
//
// Names are UTF-8 here and reach the system as UTF-16 (see windows_names.h).
// Descriptors are those of the C runtime, so standard input and output are
// read and written as on POSIX; each program sets them to binary mode, since
// the runtime's text mode would turn every LF into CR LF.
//
// What the POSIX code guards against and Windows does not need: a size limit
// that ends a writing process (there is none), a link planted in a shared
// sticky folder (Windows has no sticky folders, and creating a link needs a
// privilege users rarely hold; a link in the target's place is replaced by
// the file, not followed), and a named temporary file left behind by a
// killed writer: the temporary file is marked for deletion from the moment
// it exists, so the system removes it whenever the process ends before the
// final rename, however it ends.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>

#include "io/files.h"
#include "io/paths.h"
#include "io/windows_names.h"

namespace velmora {
namespace {

// The errno number of a Win32 error code, for the reasons' table. A code the
// table has no entry for is kept, negated, so its number can still be told.
int ErrorNumberOf(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
            return ENOENT;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_PRIVILEGE_NOT_HELD:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILE_TOO_LARGE:
            return EFBIG;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        case ERROR_CRC:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_IO_DEVICE:
            return EIO;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        default:
            return -static_cast<int>(std::min<DWORD>(code, INT_MAX));
    }
}

// The reason for an errno number or a kept Win32 code.
std::string ReasonText(int err) {
    return err >= 0 ? SystemErrorText(err) : "system error " + std::to_string(-err);
}

int LastErrorNumber() {
    return ErrorNumberOf(GetLastError());
}

bool Refuse(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

constexpr const char* kTooLarge = "larger than 2 GiB";
constexpr const char* kNotUtf8 = "file name is not UTF-8";

// Reads are asked for in pieces of this size when the length is not known.
constexpr unsigned kReadChunk = 64 * 1024;

// Whether a reader reads named pipes or refuses them like devices.
enum class NamedPipes { kRead, kRefuse };

// The handle closes itself, whichever way a reader leaves.
class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (IsOpen()) {
            CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }
    // Gives the handle up to a new owner (a C runtime descriptor).
    HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

  private:
    HANDLE handle_;
};

// Directories are told apart by name: opening one as a file fails with a
// reason ("permission denied") that would mislead.
bool IsDirectoryByName(const std::wstring& name) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Reads exactly size bytes, or fewer when the file shrank meanwhile.
bool ReadKnownSize(HANDLE file, std::size_t size, std::string& data, std::string& error) {
    data.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
        DWORD n = 0;
        if (!ReadFile(file, data.data() + got, want, &n, nullptr)) {
            return Refuse(error, "read error: " + ReasonText(LastErrorNumber()));
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    data.resize(got);
    return true;
}

// A pipe is read through a C runtime descriptor, as standard input is; the
// descriptor takes the handle over and closes it.
bool ReadPipe(Handle& pipe, std::string& data, std::string& error) {
    const int fd =
        _open_osfhandle(reinterpret_cast<std::intptr_t>(pipe.Get()), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        return Refuse(error, SystemErrorText(errno));
    }
    pipe.Release();
    const bool ok = ReadAllFromDescriptor(fd, data, error);
    _close(fd);
    return ok;
}

// The kind is checked on the open handle: disk files are read after their
// size is checked, pipes to their end, and devices (CON, COM1, ...) not at all.
bool ReadOpenFile(Handle& file, NamedPipes pipes, std::string& data, std::string& error) {
    const DWORD type = GetFileType(file.Get());
    if (type == FILE_TYPE_PIPE && pipes == NamedPipes::kRead) {
        return ReadPipe(file, data, error);
    }
    if (type != FILE_TYPE_DISK) {
        return Refuse(error, "not a regular file");
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) {
        return Refuse(error, ReasonText(LastErrorNumber()));
    }
    if (size.QuadPart > kMaxBlockSize) {
        return Refuse(error, kTooLarge);
    }
    return ReadKnownSize(file.Get(), static_cast<std::size_t>(size.QuadPart), data, error);
}

bool ReadNamedFile(const std::string& name, NamedPipes pipes, std::string& data,
                   std::string& error) {
    data.clear();
    error.clear();
    if (name.empty()) {
        return Refuse(error, "no file name");
    }
    const std::optional<std::wstring> wide = WideFromUtf8(name);
    if (!wide) {
        return Refuse(error, kNotUtf8);
    }
    if (IsDirectoryByName(*wide)) {
        return Refuse(error, SystemErrorText(EISDIR));
    }
    // Others may go on writing, renaming or deleting the file while it is
    // read, as on POSIX.
    Handle file(CreateFileW(wide->c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) {
        return Refuse(error, ReasonText(LastErrorNumber()));
    }
    bool ok;
    try {
        ok = ReadOpenFile(file, pipes, data, error);
    } catch (const std::bad_alloc&) {
        ok = Refuse(error, SystemErrorText(ENOMEM));
    }
    if (!ok) {
        data.clear();
    }
    return ok;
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
            const auto want =
                static_cast<unsigned>(std::min<std::size_t>(kReadChunk, kLimit - old_size));
            data.resize(old_size + want);
            const int n = _read(fd, data.data() + old_size, want);
            data.resize(old_size + static_cast<std::size_t>(n > 0 ? n : 0));
            if (n == 0) {
                return true;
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

// Windows has no file size limit that ends a process.
void FailWritesBeyondFileSizeLimit() {}

bool WriteAllToDescriptor(int fd, std::string_view bytes) {
    // The runtime writes at most INT_MAX bytes a call; a short write goes on
    // with the rest, and the next call reports the error if there is one.
    while (!bytes.empty()) {
        const auto want = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
        const int n = _write(fd, bytes.data(), want);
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

// Where the last part of a path starts: after its last slash or backslash,
// or after the colon of a drive ("C:name" is name in drive C's current
// folder). UTF-8 bytes of other characters never equal these.
std::size_t LastPartStart(std::string_view path) {
    std::size_t start = 0;
    for (const char separator : {'\\', '/'}) {
        const std::size_t at = LastSeparator(path, separator, PathEncoding::kSingleByte);
        if (at != std::string_view::npos) {
            start = std::max(start, at + 1);
        }
    }
    if (start == 0 && path.size() >= 2 && path[1] == ':') {
        start = 2;
    }
    return start;
}

// The temporary file's name, beside the target so that the final move stays
// on one volume: ".NAME.PID.N.tmp", as on POSIX. The process id and a
// per-process counter keep two saves of one file from sharing it.
std::string TemporaryPath(std::string_view target) {
    static std::atomic<unsigned> counter{0};
    const std::size_t start = LastPartStart(target);
    std::string path(target.substr(0, start));
    path.push_back('.');
    path.append(target.substr(start, 64)).push_back('.');
    path.append(std::to_string(GetCurrentProcessId())).push_back('.');
    path.append(std::to_string(counter.fetch_add(1))).append(".tmp");
    return path;
}

// Marks an open file for deletion when its last handle closes, or takes the
// mark back.
bool MarkForDeletion(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Whether the name is a device (NUL, CON, COM1, ...) rather than a disk file.
bool IsDevice(const std::wstring& name) {
    Handle file(CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsOpen() && GetFileType(file.Get()) != FILE_TYPE_DISK;
}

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
    Abandon();
    error_.clear();
    if (target_.empty()) {
        error_ = "no file name";
        return false;
    }
    mode_t mode = 0;
    bool replacing = false;
    return FindPlace() && CheckReplaceable(mode, replacing) && CreateNamed(mode);
}

// The target's folder must exist and be a folder; the name's own checks
// follow in CheckReplaceable.
bool AtomicFileWriter::FindPlace() {
    std::string folder = target_.substr(0, LastPartStart(target_));
    if (folder.empty() || folder.ends_with(':')) {
        folder += '.';  // the current folder (of that drive)
    } else if (folder.size() > 1 && folder[folder.size() - 2] != ':') {
        // "file.txt\" would be looked up as a folder and be missing, where
        // "file.txt" is found and is no folder; a root ("\", "C:\") stays.
        folder.pop_back();
    }
    const std::optional<std::wstring> wide_folder = WideFromUtf8(folder);
    if (!wide_folder) {
        error_ = std::string("cannot create: ") + kNotUtf8;
        return false;
    }
    const DWORD attributes = GetFileAttributesW(wide_folder->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return Fail("cannot create", LastErrorNumber());
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return Fail("cannot create", ENOTDIR);
    }
    name_ = target_;
    return true;
}

// A target that is a directory, a device or read-only stays as it is; a new
// file gets the folder's default permissions, as any file created there.
bool AtomicFileWriter::CheckReplaceable(mode_t& /*mode*/, bool& replacing) {
    const std::optional<std::wstring> wide = WideFromUtf8(name_);
    if (!wide) {
        error_ = std::string("cannot create: ") + kNotUtf8;
        return false;
    }
    // A path ending in a separator names the folder itself.
    const DWORD attributes = LastPartStart(name_) == name_.size()
                                 ? FILE_ATTRIBUTE_DIRECTORY
                                 : GetFileAttributesW(wide->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND || Fail("cannot create", ErrorNumberOf(code));
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Fail("cannot replace", EISDIR);
    }
    if (IsDevice(*wide)) {
        error_ = "cannot replace: not a regular file";
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return Fail("cannot replace", EACCES);
    }
    replacing = true;
    return true;
}

// Creates the temporary file, marked for deletion at once: until Commit
// takes the mark back, any end of the process removes it.
bool AtomicFileWriter::CreateNamed(mode_t /*mode*/) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temp_name_ = TemporaryPath(name_);
        const std::optional<std::wstring> wide = WideFromUtf8(temp_name_);
        if (!wide) {
            temp_name_.clear();
            error_ = std::string("cannot create: ") + kNotUtf8;
            return false;
        }
        Handle file(CreateFileW(wide->c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsOpen()) {
            const DWORD code = GetLastError();
            temp_name_.clear();  // not ours: forgotten without being removed
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
                continue;
            }
            return Fail("cannot create", ErrorNumberOf(code));
        }
        if (!MarkForDeletion(file.Get(), true)) {
            const int err = LastErrorNumber();
            CloseHandle(file.Release());
            return Fail("cannot create", err);  // removes the file by its name
        }
        fd_ = _open_osfhandle(reinterpret_cast<std::intptr_t>(file.Get()), _O_WRONLY | _O_BINARY);
        if (fd_ < 0) {
            return Fail("cannot create", errno);  // the handle's close removes the file
        }
        file.Release();
        return true;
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

// The data reaches the disk before the file takes the target's place, and
// MOVEFILE_WRITE_THROUGH returns only once the move itself is on disk.
bool AtomicFileWriter::Commit() {
    if (fd_ < 0) {
        return NotOpen();
    }
    if (!FlushFileBuffers(HandleOf(fd_))) {
        return Fail("flush failed", LastErrorNumber());
    }
    if (!MarkForDeletion(HandleOf(fd_), false)) {
        return Fail("cannot replace", LastErrorNumber());
    }
    const int fd = std::exchange(fd_, -1);
    if (_close(fd) != 0) {
        return Fail("close failed", errno);
    }
    const std::optional<std::wstring> from = WideFromUtf8(temp_name_);
    const std::optional<std::wstring> to = WideFromUtf8(name_);
    if (!MoveFileExW(from->c_str(), to->c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return Fail("cannot replace", LastErrorNumber());
    }
    ForgetTemporaryName();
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

void AtomicFileWriter::ForgetTemporaryName() {
    temp_name_.clear();
}

// While open, the file goes with its handle; once the mark is taken back it
// must be deleted by name.
void AtomicFileWriter::Abandon() {
    if (fd_ >= 0) {
        _close(std::exchange(fd_, -1));
    } else if (!temp_name_.empty()) {
        if (const std::optional<std::wstring> wide = WideFromUtf8(temp_name_)) {
            DeleteFileW(wide->c_str());
        }
    }
    ForgetTemporaryName();
}

bool AtomicFileWriter::Fail(const char* what, int err) {
    error_ = std::string(what) + ": " + ReasonText(err);
    Abandon();
    return false;
}

}  // namespace velmora
