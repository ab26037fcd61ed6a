// What each system's file code gives the file code that is the same on every
// system (reading.cpp, writing.cpp): one definition of each a system, on
// POSIX calls in the *_posix.cpp files and on Win32 calls in the *_win32.cpp
// files. Private to io/.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "io/files.h"

namespace velmora::system_files {

inline constexpr const char* kTooLarge = "larger than 2 GiB";

// Reads the file called name (not empty) whole into data; false with the
// reason. Only a regular file of fewer than 2^31 bytes is read, its size
// checked before any byte is; directories, devices and named pipes are
// refused. May throw std::bad_alloc.
bool ReadRegularFile(const std::string& name, std::string& data, std::string& error);

// Reading in pieces (input_file.cpp), on the system's descriptors.

// Opens the file called name (not empty) for reading in pieces: a regular
// file, or a named pipe, without waiting for its writer (its reads then
// wait); -1 with the reason ("is a directory", "not a regular file", ...)
// for anything else.
int OpenForReading(const std::string& name, std::string& error);
void CloseDescriptor(int fd);
// Whether the standard descriptor fd was never given to the program.
bool StandardDescriptorIsClosed(int fd);
// Opens the system's empty device (/dev/null, NUL) on the lowest free
// descriptor, for reading or for writing; -1 when it cannot.
int OpenEmptyDevice(bool for_reading);
// One read of at most size bytes, waiting for data when there is none yet:
// the count, 0 at the end, or -1 with error set ("read error: ...").
long long ReadSome(int fd, char* buffer, std::size_t size, std::string& error);
// Whether a read of a descriptor that cannot seek (a pipe) would return at
// once, with data or the end.
bool ReadableNow(int fd);
// The size of the regular file behind fd, or -1 for anything else.
long long RegularFileSize(int fd);
// The reading position, or -1; setting it, true when it was set.
long long PositionOf(int fd);
bool SetPosition(int fd, long long position);

// Creates an unnamed file in folder for reading and writing (see
// unnamed_file.h): its descriptor, or -1 with the reason.
int CreateUnnamedTemporaryFile(const std::string& folder, std::string& error);

// One write of at most bytes.size() bytes, tried again when a signal
// interrupts it: the count written, or -1 with errno set.
long long WriteSome(int fd, std::string_view bytes);

// The temporary file of an atomic write: beside its target, so that the
// final move stays on one volume, and never left behind by a failure.
class TemporaryFile {
  public:
    TemporaryFile() = default;
    virtual ~TemporaryFile() = default;  // each system's removes a file not moved
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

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
// be replaced or no file can be made beside it. With locked set to
// kWriteInPlace, a writable target in a folder that may not be written is
// opened to be overwritten in place instead (POSIX).
std::unique_ptr<TemporaryFile> CreateTemporaryFile(const std::string& target, LockedFolder locked,
                                                   std::string& error);

// A temporary file is named ".NAME.PID.N.tmp" beside a target called NAME:
// the start of the target's name helps a person recognise a leftover (it is
// kept short, so that the whole stays within a name's 255 bytes); the
// process id and a per-process counter keep two saves of one file, in this
// process or another, from sharing a temporary file.
std::string TemporaryPrefix(std::string_view name);
std::string TemporaryName(std::string_view name, unsigned long process_id);

}  // namespace velmora::system_files
