# 64-bit Windows, built with MinGW-w64 (g++-mingw-w64-x86-64-posix: the
# POSIX thread model, which std::mutex and std::call_once need) and run under
# wine. The runtime libraries are linked in, so the programs need no DLLs
# beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(VELMORA_CROSS_TRIPLET x86_64-w64-mingw32)
set(VELMORA_CROSS_COMPILER_SUFFIX -posix)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
