// Loaded into a program with LD_PRELOAD, puts the floating-point unit in the
// setting named by VELMORA_FLOATING_POINT before the program's own code
// runs (see floating_point_setting.h), so that the cross-target check can
// run the unchanged converter the way a process that set it would. An
// unknown setting ends the program, so that no check passes by mistake.
#include <cstdio>
#include <cstdlib>

#include "tests/support/floating_point_setting.h"

namespace {

__attribute__((constructor)) void ApplySettingOfTheEnvironment() {
    const char* setting = std::getenv("VELMORA_FLOATING_POINT");
    if (setting != nullptr && !velmora::ApplyFloatingPointSetting(setting)) {
        std::fprintf(stderr, "floating-point setting %s is not available here\n", setting);
        std::_Exit(99);
    }
}

}  // namespace
