// The atomic writer's temporary file on Win32 calls: created beside the
// target and marked for deletion from the moment it exists, so that the
// system removes it whenever the process ends before the final move, however
// it ends; moved over the target with MoveFileExW. Names are UTF-8 here and
// reach the system as UTF-16 (see windows_names.h). Descriptors are those of
// the C runtime, so standard output is written as on POSIX; each program
// sets it to binary mode, since the runtime's text mode would turn every LF
// into CR LF.
//
// What the POSIX code guards against and Windows does not need: a size limit
// that ends a writing process (there is none), and a link planted in a
// shared sticky folder (Windows has no sticky folders, and creating a link
// needs a privilege users rarely hold; a link in the target's place is
// replaced by the file, not followed).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>

#include "io/files.h"
#include "io/paths.h"
#include "io/system_files.h"
#include "io/win32_handles.h"
#include "io/windows_names.h"

namespace velmora::system_files {
namespace {

using win32::ErrorNumberOf;
using win32::Handle;
using win32::LastErrorNumber;

constexpr const char* kNotUtf8 = "file name is not UTF-8";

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

// The temporary file's path: its name beside the target.
std::string TemporaryPath(std::string_view target) {
    const std::size_t start = LastPartStart(target);
    return std::string(target.substr(0, start)) +
           TemporaryName(target.substr(start), GetCurrentProcessId());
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

class Win32TemporaryFile final : public TemporaryFile {
  public:
    ~Win32TemporaryFile() override { Remove(); }

    int Descriptor() const override { return fd_; }
    bool MoveOverTarget() override;

    // The steps of CreateTemporaryFile, in order; each false with Error set.
    bool FindPlace(const std::string& target);
    bool CheckReplaceable();
    bool Create();

  private:
    void Remove() override;

    std::string name_;       // the target
    std::string temp_name_;  // the temporary file, while it exists
    int fd_ = -1;
};

// The target's folder must exist and be a folder; the name's own checks
// follow in CheckReplaceable.
bool Win32TemporaryFile::FindPlace(const std::string& target) {
    std::string folder = target.substr(0, LastPartStart(target));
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
    name_ = target;
    return true;
}

// A target that is a directory, a device or read-only stays as it is; a new
// file gets the folder's default permissions, as any file created there.
bool Win32TemporaryFile::CheckReplaceable() {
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
    return true;
}

// Creates the temporary file, marked for deletion at once: until Commit
// takes the mark back, any end of the process removes it.
bool Win32TemporaryFile::Create() {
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

// The data reaches the disk before the file takes the target's place, and
// MOVEFILE_WRITE_THROUGH returns only once the move itself is on disk.
bool Win32TemporaryFile::MoveOverTarget() {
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
    temp_name_.clear();
    return true;
}

// While open, the file goes with its handle; once the mark is taken back it
// must be deleted by name.
void Win32TemporaryFile::Remove() {
    if (fd_ >= 0) {
        _close(std::exchange(fd_, -1));
    } else if (!temp_name_.empty()) {
        if (const std::optional<std::wstring> wide = WideFromUtf8(temp_name_)) {
            DeleteFileW(wide->c_str());
        }
    }
    temp_name_.clear();
}

}  // namespace

long long WriteSome(int fd, std::string_view bytes) {
    // The runtime writes at most INT_MAX bytes a call.
    const auto want = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
    return _write(fd, bytes.data(), want);
}

// Writing in place (LockedFolder::kWriteInPlace) is for POSIX systems: here
// the write fails like any other that cannot make its temporary file.
std::unique_ptr<TemporaryFile> CreateTemporaryFile(const std::string& target,
                                                   LockedFolder /*locked*/, std::string& error) {
    auto file = std::make_unique<Win32TemporaryFile>();
    if (!file->FindPlace(target) || !file->CheckReplaceable() || !file->Create()) {
        error = file->Error();
        return nullptr;
    }
    return file;
}

}  // namespace velmora::system_files

namespace velmora {

// Windows has no file size limit that ends a process.
void FailWritesBeyondFileSizeLimit() {}

}  // namespace velmora
