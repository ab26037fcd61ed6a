// The clean-up of named temporary files on POSIX: removing them when a
// signal ends the process, and removing those that a killed process left.
// Private to io/.
#pragma once

#include <string>

namespace velmora::leftovers {

// Makes SIGINT, SIGTERM and SIGHUP remove the claimed temporary files before
// they end the process, once per process; a signal that is ignored (nohup,
// a background job) stays ignored, and one the program handles itself stays
// its own.
void RemoveClaimedFilesOnEndingSignals();

// Claims a slot for the file name in the directory open as directory_fd, so
// that an ending signal removes it: before the name exists, so that a signal
// at any later moment finds it. Returns the slot, or -1 when all are taken
// (the next save's sweep then removes what a signal leaves).
int ClaimRemoval(int directory_fd, const std::string& name);
// Gives the slot up (once the name is gone) and sets it to -1.
void ReleaseRemoval(int& slot);

// Removes the named temporary files of the target called name in
// directory_fd that a killed process (or a power cut) left behind.
void RemoveLeftoversOf(int directory_fd, const std::string& name);

}  // namespace velmora::leftovers
