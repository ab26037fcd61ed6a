// The clean-up of named temporary files on POSIX calls (see leftovers_posix.h).
#include "io/leftovers_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include "io/system_files.h"

namespace velmora::leftovers {
namespace {

// Removal when a signal ends the process.
//
// The handler may run at any moment, in any thread, so it reads nothing but
// this fixed table: each slot holds a directory descriptor and a name in it,
// and the descriptor, stored last and atomically, says whether the slot is in
// use. A writer claims a slot before its file gets the name and clears it
// only once the name is gone (renamed or removed), so the handler at worst
// removes a name that no longer exists. A process with more named temporary
// files at once than slots leaves the rest to the next save's sweep.

constexpr int kRemovalSlots = 16;

struct PendingRemoval {
    std::atomic<bool> claimed{false};
    std::atomic<int> directory_fd{-1};
    char name[NAME_MAX + 1] = {};
};

PendingRemoval pending_removals[kRemovalSlots];

static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

extern "C" void RemovePendingFilesAndEnd(int signal_number) {
    for (PendingRemoval& pending : pending_removals) {
        const int directory_fd = pending.directory_fd.load();
        if (directory_fd >= 0) {
            ::unlinkat(directory_fd, pending.name, 0);
        }
    }
    // The signal's own action then ends the process, so whoever waits for it
    // sees it end by this signal, as it would have without the handler. The
    // signal is blocked while its handler runs and arrives on return.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void RemoveClaimedFilesOnEndingSignals() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = RemovePendingFilesAndEnd;
        sigemptyset(&action.sa_mask);
        for (const int signal_number : kEndingSignals) {
            sigaddset(&action.sa_mask, signal_number);
        }
        action.sa_flags = SA_RESTART;
        for (const int signal_number : kEndingSignals) {
            struct sigaction current {};
            if (::sigaction(signal_number, nullptr, &current) == 0 &&
                (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL) {
                ::sigaction(signal_number, &action, nullptr);
            }
        }
    });
}

int ClaimRemoval(int directory_fd, const std::string& name) {
    if (name.size() > NAME_MAX) {
        return -1;
    }
    for (int slot = 0; slot < kRemovalSlots; ++slot) {
        PendingRemoval& pending = pending_removals[slot];
        bool expected = false;
        if (pending.claimed.compare_exchange_strong(expected, true)) {
            std::memcpy(pending.name, name.c_str(), name.size() + 1);
            pending.directory_fd.store(directory_fd);
            return slot;
        }
    }
    return -1;
}

void ReleaseRemoval(int& slot) {
    if (slot >= 0) {
        pending_removals[slot].directory_fd.store(-1);
        pending_removals[slot].claimed.store(false);
        slot = -1;
    }
}

namespace {

// Reads the decimal number at the start of text, moving past it; nullopt for
// no digits or a number beyond ten digits.
std::optional<long long> TakeNumber(std::string_view& text) {
    std::size_t digits = 0;
    long long value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + (text[digits] - '0');
        if (++digits > 10) {
            return std::nullopt;
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    text.remove_prefix(digits);
    return value;
}

// The process id in a name of the form PREFIX PID "." N ".tmp", the form
// TemporaryName gives; nullopt for any other name.
std::optional<pid_t> LeftoverProcess(std::string_view entry, const std::string& prefix) {
    if (!entry.starts_with(prefix)) {
        return std::nullopt;
    }
    entry.remove_prefix(prefix.size());
    const std::optional<long long> pid = TakeNumber(entry);
    if (!pid || *pid <= 0 || *pid > INT_MAX || !entry.starts_with('.')) {
        return std::nullopt;
    }
    entry.remove_prefix(1);
    if (!TakeNumber(entry) || entry != ".tmp") {
        return std::nullopt;
    }
    return static_cast<pid_t>(*pid);
}

bool ProcessIsGone(pid_t pid) {
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

// Only names of our own form whose process is gone, and only regular files
// of this user with no other name, so nothing that someone else put there,
// nor a file linked from elsewhere, is touched.
// A process id is checked on this machine: a live writer on another machine
// or in another process namespace sharing the folder could lose its
// temporary file, which makes that save fail and keeps its previous file.
void RemoveLeftoversOf(int directory_fd, const std::string& name) {
    const int listing_fd = ::openat(directory_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing_fd < 0) {
        return;  // a folder that may not be read: its leftovers stay
    }
    DIR* listing = ::fdopendir(listing_fd);
    if (listing == nullptr) {
        ::close(listing_fd);
        return;
    }
    const std::string prefix = system_files::TemporaryPrefix(name);
    while (const dirent* entry = ::readdir(listing)) {
        const std::optional<pid_t> pid = LeftoverProcess(entry->d_name, prefix);
        struct stat info {};
        if (pid && ProcessIsGone(*pid) &&
            ::fstatat(directory_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1) {
            ::unlinkat(directory_fd, entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

}  // namespace velmora::leftovers
