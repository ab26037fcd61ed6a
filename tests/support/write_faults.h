// Scripted failures of the system calls that put bytes on disk, for the
// write-fault tests. A test program linked with velmora_write_faults has its
// own write() and fsync(), which take the place of the C library's for every
// caller in the process (the file writer the program ships included) and
// pass each call on unchanged, unless a script is armed for the directory
// that the file lies in.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::testing {

// Each write stores at most `chunk` bytes; the first `interruptions` writes
// fail with EINTR; once `fail_at` bytes are stored, every further write fails
// with `error` (or, with error 0, stores nothing without an error); the flush
// fails with EIO when `fail_flush` is set.
struct WriteScript {
    std::size_t chunk = SIZE_MAX;
    int interruptions = 0;
    std::size_t fail_at = SIZE_MAX;
    int error = ENOSPC;
    bool fail_flush = false;
};

// Arms a script for the files directly inside directory while it lives. One
// at a time.
class ScriptedWrites {
  public:
    ScriptedWrites(const std::string& directory, const WriteScript& script);
    ~ScriptedWrites();
    ScriptedWrites(const ScriptedWrites&) = delete;
    ScriptedWrites& operator=(const ScriptedWrites&) = delete;

    // The bytes stored so far under the script.
    std::size_t Stored() const;
};

}  // namespace velmora::testing
