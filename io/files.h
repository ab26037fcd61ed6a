// Whole-file access. Names are byte strings handed to the file system as they
// are; on Windows they are UTF-8, handed to the system as UTF-16 (files.cpp
// holds the POSIX code, files_win32.cpp the Windows code). A read never reports why it failed (the
// empty block); a write says only whether it succeeded. Writes replace their target atomically, so
// a failed save never destroys the previous results.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// A short reason for a failed system call, from a table of our own: the
// window toolkit sets the locale, and messages must not change with it.
std::string SystemErrorText(int err);

// Largest block a file may fill: its length is a 32-bit signed count.
inline constexpr long long kMaxBlockSize = 0x7FFFFFFF;

// The whole file, or the empty block for an empty name, a missing, unreadable
// or empty file, a directory, a device, a named pipe, or a file of 2^31 bytes
// or more. A named pipe is not read because reading it waits until its writer
// closes it: a caller on a window's one thread would freeze for as long as
// another program chooses.
std::string ReadWholeFile(const std::string& name);
// The same, saying why a read failed: error is empty when the file was read
// (an empty file too), otherwise a short reason as ReadWholeFileReporting
// gives it; SystemErrorText(ENOMEM) when memory ran out.
std::string ReadWholeFile(const std::string& name, std::string& error);

// Like ReadWholeFile, but reads named pipes, and says why it failed: returns
// false and sets error to a short reason ("no such file or directory", "is a
// directory", "larger than 2 GiB", ...). An empty file is not a failure.
//
// Regular files are read after their size is checked, so a huge file is
// refused before anything is read. Named pipes are read to their end as well
// (a converter fed through a pipe means its contents); they are opened without
// waiting, so a pipe nobody writes to reads as empty at once. Devices and
// sockets are refused ("not a regular file"): reading them could block
// forever or never end.
bool ReadWholeFileReporting(const std::string& name, std::string& data, std::string& error);

// Reads an open descriptor (standard input, a pipe) to its end, appending to
// data; false with a reason on a read error or beyond 2^31 - 1 bytes. The
// descriptor stays open.
bool ReadAllFromDescriptor(int fd, std::string& data, std::string& error);

// Creates or replaces name with exactly data. Writes a temporary file in the
// same directory and renames it over name only when every byte is on disk; on
// any failure returns false, removes the temporary file and leaves an
// existing target as it was. An empty name, a missing directory, or a target
// that is a directory or device give false.
bool WriteWholeFile(const std::string& name, std::string_view data);

// Makes a write beyond the shell's file size limit (ulimit -f) fail like a
// full disk, for the whole process: the writers then report it and clean up.
// By default the system ends the process at that write instead, leaving the
// temporary file behind and, in the window, losing the rows. Each program
// calls it as it starts.
void FailWritesBeyondFileSizeLimit();

// Writes every byte to an open descriptor, going on after short writes and
// interruptions; false with errno set on any other failure. A write that
// stores nothing and reports nothing counts as a full disk (ENOSPC).
bool WriteAllToDescriptor(int fd, std::string_view bytes);

// The same atomic replacement, fed in pieces (for output built as it streams).
// Usage: Open, Write as often as needed, Commit. Any failure abandons the
// temporary file; later calls then return false.
//
// The temporary file has no name while it is written (O_TMPFILE), so a
// process killed outright or a power cut leaves nothing behind; it gets the
// name ".NAME.PID.N.tmp" beside the target only for the moment of the final
// rename. Where the file system or a missing /proc does not allow that, the
// file is named from the start: then SIGINT, SIGTERM and SIGHUP remove it
// before the process ends (the writer installs that on its first Open, for
// each of them whose action is still the default), and each Open removes
// such files that a dead process of this user left beside the target.
//
// A target that is a symbolic link is replaced through the link, except a
// link that someone else planted in a shared folder (sticky and writable by
// all, like /tmp) and that belongs neither to the user nor to the folder's
// owner: the system refuses to follow such a link on open, and so does the
// writer, since following it would let another user choose what the save
// overwrites.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(std::string target);
    ~AtomicFileWriter();  // abandons an uncommitted temporary file
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file; false (with error set) when it cannot.
    bool Open();
    bool Write(std::string_view bytes);
    // Flushes, syncs and renames over the target; false on any failure, after
    // which the temporary file is gone and the target untouched.
    bool Commit();
    // Removes the temporary file; the target is left as it was.
    void Abandon();
    const std::string& Error() const { return error_; }

  private:
    bool FindPlace();
    bool CheckReplaceable(mode_t& mode, bool& replacing);
    bool CreateTemporary(mode_t mode, bool keep_mode);
    bool CreateUnnamed(mode_t mode);
    bool CreateNamed(mode_t mode);
    bool NameTheUnnamed();
    bool Fail(const char* what, int err);
    bool NotOpen();
    bool WriteAll(std::string_view bytes);
    void ForgetTemporaryName();

    std::string target_;
    std::string error_;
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

}  // namespace velmora
