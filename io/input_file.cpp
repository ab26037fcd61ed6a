// What InputFile does the same on every system; the system's own calls are
// in input_file_posix.cpp and input_file_win32.cpp (system_files.h).
#include "io/input_file.h"

#include "io/system_files.h"

namespace velmora {
namespace {

constexpr int kStandardInput = 0;

// The three standard descriptors that were closed at start-up.
bool started_closed[3] = {false, false, false};

bool IsSeekable(int fd) {
    return system_files::RegularFileSize(fd) >= 0 && system_files::PositionOf(fd) >= 0;
}

}  // namespace

void KeepStandardDescriptorsApart() {
    for (int fd = 0; fd < 3; ++fd) {
        if (!system_files::StandardDescriptorIsClosed(fd)) {
            continue;
        }
        started_closed[fd] = true;
        // The empty device takes the lowest free number, which is this one.
        const int placeholder = system_files::OpenEmptyDevice(fd == kStandardInput);
        if (placeholder >= 0 && placeholder != fd) {
            // The number was taken meanwhile: nothing to keep apart.
            system_files::CloseDescriptor(placeholder);
        }
    }
}

bool StartedClosed(int standard_descriptor) {
    return standard_descriptor >= 0 && standard_descriptor < 3 &&
           started_closed[standard_descriptor];
}

InputFile::~InputFile() {
    if (owned_ && fd_ >= 0) {
        system_files::CloseDescriptor(fd_);
    }
}

bool InputFile::Open(const std::string& name, std::string& error) {
    error.clear();
    if (name.empty()) {
        error = "no file name";
        return false;
    }
    const int fd = system_files::OpenForReading(name, error);
    if (fd < 0) {
        return false;
    }
    Take(fd, true);
    return true;
}

bool InputFile::UseStandardInput(std::string& error) {
    error.clear();
    if (StartedClosed(kStandardInput)) {
        error = "is closed (the program was started without it)";
        return false;
    }
    Take(kStandardInput, false);
    return true;
}

void InputFile::Take(int fd, bool owned) {
    fd_ = fd;
    owned_ = owned;
    seekable_ = IsSeekable(fd);
    size_at_open_ = system_files::RegularFileSize(fd);
}

long long InputFile::Read(char* buffer, std::size_t size, std::string& error) {
    const long long n = system_files::ReadSome(fd_, buffer, size, error);
    if (n == 0 && CutShort()) {
        error = "read error: the file was cut short while it was read";
        return -1;
    }
    return n;
}

bool InputFile::ReadyNow() const {
    return seekable_ || system_files::ReadableNow(fd_);
}

long long InputFile::Position() const {
    return system_files::PositionOf(fd_);
}

bool InputFile::SeekTo(long long position) {
    return system_files::SetPosition(fd_, position);
}

bool InputFile::CutShort() const {
    return size_at_open_ >= 0 && Position() < size_at_open_;
}

}  // namespace velmora
