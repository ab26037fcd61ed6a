// Overwriting a file in place, for the atomic writer on POSIX when the
// file's folder may not be written (see AtomicFileWriter). Private to io/.
#pragma once

#include <memory>
#include <string>

#include "io/system_files.h"

namespace velmora::system_files {

// Opens the regular file called name in the directory directory_fd for
// overwriting from its start, its old content kept aside first (in an
// unnamed temporary file, or in memory where none can be made): moving it
// "over the target" cuts the file to what was written and syncs it, and any
// failure, or removal before that, puts the old content back. nullptr with
// the reason when the file cannot be opened or its content not kept.
std::unique_ptr<TemporaryFile> OpenInPlace(int directory_fd, const std::string& name,
                                           std::string& error);

// Puts the file's bytes on disk (fsync), tried again when a signal
// interrupts it; false with errno set.
bool SyncToDisk(int fd);

}  // namespace velmora::system_files
