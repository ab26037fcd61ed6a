/*
 * Replaces write() and fsync() for the whole process and changes their results according to the
 * one armed script. ScriptedWrites stores a copy of its script in the atomic pointer armed and
 * takes it out again. Each write or fsync asks ScriptFor whether its descriptor names a file
 * directly inside the armed directory. Only those calls go through ScriptedWrite, which counts the
 * bytes it lets through. Every other call goes to the next definition of the function, found with
 * dlsym.
 */
#include "support/write_faults.h"

#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string_view>

namespace velmora::testing {
namespace {

struct ArmedScript {
    std::string directory;  // with a trailing slash
    WriteScript script;
    int interruptions_left = 0;
    // Bytes passed to the real write, summed over every file in the directory.
    std::size_t stored = 0;
};

std::atomic<ArmedScript*> armed = nullptr;

// The armed script when fd is a file directly inside its directory.
ArmedScript* ScriptFor(int fd) {
    ArmedScript* current = armed.load();
    if (current == nullptr) {
        return nullptr;
    }
    // errno is restored after readlink, so a call that is passed on sees the caller's errno.
    const int saved_errno = errno;
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(link.c_str(), path, sizeof path);
    errno = saved_errno;
    if (size <= 0) {
        return nullptr;
    }
    const std::string_view file(path, static_cast<std::size_t>(size));
    // With directory /tmp/d/, the file /tmp/d/f matches, but /tmp/d/sub/f and /tmp/dx/f do not.
    const bool inside = file.starts_with(current->directory) &&
                        file.find('/', current->directory.size()) == std::string_view::npos;
    return inside ? current : nullptr;
}

template <class Function>
Function* NextDefinition(const char* name) {
    // RTLD_NEXT finds the definition that comes after this object in lookup order.
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

ssize_t ScriptedWrite(ArmedScript& armed_script, int fd, const void* bytes, size_t count,
                      ssize_t (*next)(int, const void*, size_t)) {
    const WriteScript& script = armed_script.script;
    if (armed_script.interruptions_left > 0) {
        --armed_script.interruptions_left;
        errno = EINTR;
        return -1;
    }
    // Stores what the script allows, as a disk filling up does, then fails.
    if (armed_script.stored >= script.fail_at) {
        errno = script.error;
        return script.error == 0 ? 0 : -1;
    }
    // With fail_at 10, chunk 4 and 100-byte writes, the writes store 4, 4 and then 2 bytes, and
    // the fourth write fails; the subtraction cannot wrap, because stored is below fail_at here.
    const std::size_t allowed =
        std::min({count, script.chunk, script.fail_at - armed_script.stored});
    const ssize_t n = next(fd, bytes, allowed);
    armed_script.stored += n > 0 ? static_cast<std::size_t>(n) : 0;
    return n;
}

}  // namespace

ScriptedWrites::ScriptedWrites(const std::string& directory, const WriteScript& script) {
    auto* armed_script = new ArmedScript{directory + "/", script, script.interruptions, 0};
    // Any earlier script is replaced and freed.
    delete armed.exchange(armed_script);
}

ScriptedWrites::~ScriptedWrites() {
    delete armed.exchange(nullptr);
}

std::size_t ScriptedWrites::Stored() const {
    const ArmedScript* current = armed.load();
    return current == nullptr ? 0 : current->stored;
}

}  // namespace velmora::testing

using velmora::testing::NextDefinition;

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    // Looked up once, on the first call.
    static auto* const next = NextDefinition<ssize_t(int, const void*, size_t)>("write");
    velmora::testing::ArmedScript* script = velmora::testing::ScriptFor(fd);
    if (script == nullptr) {
        return next(fd, bytes, count);
    }
    return velmora::testing::ScriptedWrite(*script, fd, bytes, count, next);
}

extern "C" int fsync(int fd) {
    static auto* const next = NextDefinition<int(int)>("fsync");
    const velmora::testing::ArmedScript* script = velmora::testing::ScriptFor(fd);
    // Fails without calling the real fsync; interruptions and fail_at do not apply here.
    if (script != nullptr && script->script.fail_flush) {
        errno = EIO;
        return -1;
    }
    return next(fd);
}
