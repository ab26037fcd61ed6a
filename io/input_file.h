// A file or standard input, read in pieces of the caller's choosing. The
// calls that depend on the system are the members of InputFile; their POSIX
// form is in input_file_posix.cpp.
#pragma once

#include <cstddef>
#include <string>

namespace velmora {

class InputFile {
  public:
    InputFile() = default;
    ~InputFile();  // closes a file it opened; standard input stays open
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens a named file for reading, refusing what ReadWholeFileReporting
    // refuses ("no such file or directory", "is a directory", "not a regular
    // file" for devices and sockets), except that there is no size limit.
    // A named pipe is opened without waiting for a writer.
    bool Open(const std::string& name, std::string& error);
    // Reads standard input; it is not closed afterwards.
    void UseStandardInput();

    // Reads up to size bytes into buffer: the count, 0 at the end, or -1 with
    // error set ("read error: ..."). Waits for data when there is none yet.
    long long Read(char* buffer, std::size_t size, std::string& error);

    // Whether a Read now would return data (or the end) without waiting. A
    // regular file always would; a pipe only while its writer is ahead.
    bool ReadyNow() const;

    // Whether the reading position can be taken and set again (a regular
    // file): then Position and SeekTo work.
    bool Seekable() const { return seekable_; }
    long long Position() const;
    bool SeekTo(long long position);

  private:
    int fd_ = -1;
    bool owned_ = false;
    bool seekable_ = false;
};

}  // namespace velmora
