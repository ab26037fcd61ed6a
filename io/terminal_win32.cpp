// A console of Windows shows UTF-8 when its output code page is 65001
// (chcp 65001, or Windows Terminal set so); otherwise it shows the ANSI
// code page of the system, GBK on a Chinese Windows.
#include <io.h>
#include <windows.h>

#include "io/terminal.h"

namespace velmora {

bool IsUtf8Terminal(int descriptor) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    DWORD mode = 0;
    // Only a console has a console mode: the NUL device and pipes do not.
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0 &&
           GetConsoleOutputCP() == CP_UTF8;
}

}  // namespace velmora
