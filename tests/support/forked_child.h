// Running part of a test in a forked child: as another user (the tests run
// as root, whom permissions and the rules for shared folders would not
// stop), or without /proc, or to be ended by a signal halfway through. The
// child uses no assertions; it tells how it went by its exit code.
#pragma once

#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace velmora::testing {

// A user and group that own nothing on the system: the one who saves.
inline constexpr uid_t kNobody = 65534;
// Another user with no name: the one who plants links in a shared folder.
inline constexpr uid_t kOtherUser = 65533;

// Exit codes a child can give besides its own.
inline constexpr int kChildSetupFailed = 120;

// Becomes uid (group uid as well, no supplementary groups); false when the
// process may not.
inline bool BecomeUser(uid_t uid) {
    return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
}

// Gives this process a view of the file system of its own in which /proc is
// an empty folder, as on a system without it. Needs root.
inline bool HideProc() {
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", "/proc", "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
}

// How a child ended: its exit code, or the signal that ended it.
struct ChildEnd {
    int exit_code = -1;
    int signal = 0;
};

inline ChildEnd WaitForChild(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildEnd end;
    if (WIFEXITED(status)) {
        end.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    return end;
}

// Runs body in a forked child and waits for it; the child's exit code is
// what body returns.
inline ChildEnd RunInChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(body());
    }
    return pid < 0 ? ChildEnd{} : WaitForChild(pid);
}

}  // namespace velmora::testing
