// What each system's file code gives the file code that is the same on every
// system (reading.cpp, writing.cpp): one definition of each a system, on
// POSIX calls in the *_posix.cpp files and on Win32 calls in the *_win32.cpp
// files. Private to io/.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velmora::system_files {

inline constexpr const char* kTooLarge = "larger than 2 GiB";

// Reads the file called name (not empty) whole into data; false with the
// reason. Only a regular file of fewer than 2^31 bytes is read, its size
// checked before any byte is; directories, devices and named pipes are
// refused. May throw std::bad_alloc.
bool ReadRegularFile(const std::string& name, std::string& data, std::string& error);

// One write of at most bytes.size() bytes, tried again when a signal
// interrupts it: the count written, or -1 with errno set.
long long WriteSome(int fd, std::string_view bytes);

// The temporary file of an atomic write: beside its target, so that the
// final move stays on one volume, and never left behind by a failure.
class TemporaryFile {
  public:
    virtual ~TemporaryFile() = default;  // each system's removes a file not moved
    // Where its bytes are written.
    virtual int Descriptor() const = 0;
    // Puts the file on disk and in the target's place; false with Error set
    // ("flush failed: ...", "cannot replace: ...") and the file removed.
    virtual bool MoveOverTarget() = 0;
    // Why the last step failed.
    const std::string& Error() const { return error_; }

  protected:
    // Removes the file, if it is still there, and lets go of what it holds.
    virtual void Remove() = 0;
    // Notes what failed and why (SystemErrorText(err)), removes the file and
    // returns false.
    bool Fail(const char* what, int err);

    std::string error_;
};

// Creates the temporary file for a target (not empty); nullptr with the
// reason ("cannot create: ...", "cannot replace: ...") when the target may not
// be replaced or no file can be made beside it.
std::unique_ptr<TemporaryFile> CreateTemporaryFile(const std::string& target, std::string& error);

// A temporary file is named ".NAME.PID.N.tmp" beside a target called NAME:
// the start of the target's name helps a person recognise a leftover (it is
// kept short, so that the whole stays within a name's 255 bytes); the
// process id and a per-process counter keep two saves of one file, in this
// process or another, from sharing a temporary file.
std::string TemporaryPrefix(std::string_view name);
std::string TemporaryName(std::string_view name, unsigned long process_id);

}  // namespace velmora::system_files
