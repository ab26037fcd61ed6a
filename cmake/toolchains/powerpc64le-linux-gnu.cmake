# 64-bit little-endian POWER Linux (ppc64el), built with Debian's cross
# compiler (g++-powerpc64le-linux-gnu) and run under
# qemu-ppc64le -L /usr/powerpc64le-linux-gnu. Its compiler fuses multiplies
# and adds into one instruction wherever it may.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(VELMORA_CROSS_TRIPLET powerpc64le-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
