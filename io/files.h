// Whole-file reading and atomic writing. Names are byte strings handed to the
// file system as they are; on Windows they are UTF-8, handed to the system as
// UTF-16. A write replaces its target atomically, so a failed save never
// destroys the previous results. How each system does it is private to io/
// (system_files.h).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

namespace system_files {
class TemporaryFile;
}

// A short reason for a failed system call, from a table of our own: the
// window toolkit sets the locale, and messages must not change with it.
std::string SystemErrorText(int err);

// Largest block a file may fill: its length is a 32-bit signed count.
inline constexpr long long kMaxBlockSize = 0x7FFFFFFF;

// The whole file, or the empty block with a short reason in error: for an
// empty name ("no file name"), a missing or unreadable file, a directory
// ("is a directory"), a device or a named pipe ("not a regular file"), or a
// file of 2^31 bytes or more ("larger than 2 GiB", refused before anything
// is read); SystemErrorText(ENOMEM) when memory ran out. error is empty when
// the file was read, an empty file too. A named pipe is not read because
// reading it waits until its writer closes it: a caller on a window's one
// thread would freeze for as long as another program chooses.
std::string ReadWholeFile(const std::string& name, std::string& error);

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

// Replaces a file atomically, fed in pieces: Open, Write as often as needed,
// Commit. The bytes go to a temporary file beside the target, which takes the
// target's place only when every byte is on disk; any failure removes it and
// leaves an existing target as it was, and later calls then return false. An
// empty name, a missing directory, or a target that is a directory or a
// device cannot be opened.
//
// On POSIX the temporary file has no name while it is written (O_TMPFILE),
// so a process killed outright or a power cut leaves nothing behind; it is
// named ".NAME.PID.N.tmp" only for the final rename. Where the file system
// or a missing /proc does not allow that, the file is named from the start:
// then SIGINT, SIGTERM and SIGHUP remove it before the process ends (the
// writer installs that on its first Open, for each of them whose action is
// still the default), and each Open removes such files that a dead process
// of this user left beside the target. A target that is a symbolic link is
// replaced through the link, and links that stand for folders of the path
// are followed, except a link that someone else planted in a shared folder
// (sticky and writable by others, like /tmp or a team's folder of mode 1775)
// and that belongs neither to the user nor to the folder's owner: following
// it would let another user choose what the save overwrites. The path is
// walked one folder at a time so that every link on it is judged where it
// lies, whatever the system's own rule (protected_symlinks) says.
//
// On Windows the temporary file is marked to be deleted by the system from
// the moment it exists, until the final move, so any end of the process
// removes it; a link in the target's place is replaced, not followed.
// What a writer does when the target's folder may not be written, so that
// no temporary file can be made beside it, while the target itself exists
// and may be written (a results file that an administrator prepared in a
// folder the users may not change).
enum class LockedFolder {
    kFail,  // the write fails ("cannot create: permission denied")
    // The target is overwritten in place, on POSIX systems: its old content
    // is kept aside first (in an unnamed file of TemporaryFolder(), or in
    // memory) and put back when any write, the flush or the final cut
    // fails, or when the writer is abandoned. Not atomic: a process ended
    // by a signal halfway leaves the target part new, part old, and a
    // reader meanwhile sees it changing. On Windows the write fails as with
    // kFail.
    kWriteInPlace,
};

class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(std::string target, LockedFolder locked = LockedFolder::kFail);
    ~AtomicFileWriter();  // abandons an uncommitted temporary file
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file; false (with error set) when it cannot.
    bool Open();
    bool Write(std::string_view bytes);
    // Flushes, syncs and moves the file over the target; false on any
    // failure, after which the temporary file is gone and the target
    // untouched.
    bool Commit();
    // Removes the temporary file; the target is left as it was.
    void Abandon();
    const std::string& Error() const { return error_; }

  private:
    bool NotOpen();

    std::string target_;
    LockedFolder locked_;
    std::string error_;
    // While open: the file the bytes go to, in the system's own way.
    std::unique_ptr<system_files::TemporaryFile> temporary_;
};

}  // namespace velmora
