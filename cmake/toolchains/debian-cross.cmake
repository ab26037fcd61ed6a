# What the toolchain files of Debian's cross compilers share, included by
# each after it names its target: the target's own libraries, headers and
# CMake packages come only from its folder under /usr, the programs run
# during the build from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
