# 32-bit ARM Linux with hardware floating point (armhf), built with Debian's
# cross compiler (g++-arm-linux-gnueabihf) and run under
# qemu-arm -L /usr/arm-linux-gnueabihf: 32-bit words and no native 128-bit
# type on a machine whose doubles round once, like x86-64's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(VELMORA_CROSS_TRIPLET arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
