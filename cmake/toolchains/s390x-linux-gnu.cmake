# 64-bit IBM Z Linux, built with Debian's cross compiler (g++-s390x-linux-gnu)
# and run under qemu-s390x -L /usr/s390x-linux-gnu. The one big-endian target:
# it checks that word-at-a-time scanning and the 128-bit arithmetic read
# bytes in the order the text holds them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(VELMORA_CROSS_TRIPLET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
