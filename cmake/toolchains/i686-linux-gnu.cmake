# 32-bit x86 Linux, built with Debian's cross compiler (g++-i686-linux-gnu)
# and run by the x86-64 kernel through the loader in /usr/i686-linux-gnu (or
# under qemu-i386 -L /usr/i686-linux-gnu). Its doubles go through the x87
# unit, which is what makes it worth checking.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VELMORA_CROSS_TRIPLET i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
