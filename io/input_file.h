// A file or standard input, read in pieces of the caller's choosing. What
// depends on the system is private to io/ (system_files.h).
#pragma once

#include <cstddef>
#include <string>

namespace velmora {

// Makes sure the standard descriptors 0, 1 and 2 are open before any file
// is: a program started with one closed (`<&-`) would otherwise see the next
// file it opens take that number, and read or write it as standard input or
// output. A closed one is taken by /dev/null and remembered; call once, first
// thing, before any other thread exists.
void KeepStandardDescriptorsApart();
// Whether descriptor 0, 1 or 2 was closed when the program started.
bool StartedClosed(int standard_descriptor);

// The descriptor that path names when it is one of this process's own
// (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, for an N that is
// open), or -1. Writing "to" such a path means writing through the
// descriptor, as a shell redirection does, not replacing the file behind it.
int OwnDescriptorNamedBy(const std::string& path);

class InputFile {
  public:
    InputFile() = default;
    ~InputFile();  // closes a file it opened; standard input stays open
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens a named file for reading, refusing what ReadWholeFile refuses
    // ("no such file or directory", "is a directory", "not a regular file"
    // for devices and sockets) except named pipes, which it reads (a
    // converter fed through one means its contents), and with no size limit.
    // A named pipe is opened without waiting for a writer.
    bool Open(const std::string& name, std::string& error);
    // Reads standard input; it is not closed afterwards. false with the
    // reason when the program was started with standard input closed.
    bool UseStandardInput(std::string& error);

    // Reads up to size bytes into buffer: the count, 0 at the end, or -1 with
    // error set ("read error: ..."). Waits for data when there is none yet.
    // A regular file that ends before the size it had when it was opened was
    // cut short while it was read: that is an error too, not the end, since
    // its last line would otherwise pass for a whole one.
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
    // Reads fd from now on (and closes it at the end when owned).
    void Take(int fd, bool owned);
    // At the end of a regular file that is now shorter than when it was
    // opened.
    bool CutShort() const;

    int fd_ = -1;
    bool owned_ = false;
    bool seekable_ = false;
    long long size_at_open_ = -1;  // a regular file's size when opened
};

}  // namespace velmora
