// An unnamed file in the folder for temporary files, for data too large to
// hold in memory. Nobody else can open it, and the system removes it when it
// is closed or the process ends, however it ends. What depends on the
// system is private to io/ (system_files.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// The folder for temporary files: TMPDIR when it is set and not empty, else
// the system's own (/tmp; on Windows the user's temporary folder).
std::string TemporaryFolder();

// Written once from its start, then read from its start.
class UnnamedTemporaryFile {
  public:
    UnnamedTemporaryFile() = default;
    ~UnnamedTemporaryFile() { Close(); }
    UnnamedTemporaryFile(const UnnamedTemporaryFile&) = delete;
    UnnamedTemporaryFile& operator=(const UnnamedTemporaryFile&) = delete;

    // Creates the file in TemporaryFolder(); false with the reason ("cannot
    // create a temporary file in /tmp: no space left on device").
    bool Create(std::string& error);
    bool IsOpen() const { return fd_ >= 0; }
    // Closes it, which removes it; it may be created again.
    void Close();

    // Appends every byte; false with the reason ("cannot write a temporary
    // file: ...").
    bool Append(std::string_view bytes, std::string& error);
    // Goes back to the start for reading; false when the system cannot.
    bool Rewind();
    // Reads up to size bytes from the reading position: the count, 0 at the
    // end, or -1 with the reason.
    long long Read(char* buffer, std::size_t size, std::string& error);

  private:
    int fd_ = -1;
};

}  // namespace velmora
