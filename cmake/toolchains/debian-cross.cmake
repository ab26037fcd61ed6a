# What the toolchain files of Debian's cross compilers share, included by
# each after it names its target and the compilers' triplet (and the
# suffix of their thread model, if any): the compilers, and the find rules
# by which the target's own libraries, headers and CMake packages come only
# from its folder under /usr, the programs run during the build from the
# build machine. GoogleTest's own project asks for a C compiler too.
set(CMAKE_CXX_COMPILER ${VELMORA_CROSS_TRIPLET}-g++${VELMORA_CROSS_COMPILER_SUFFIX})
set(CMAKE_C_COMPILER ${VELMORA_CROSS_TRIPLET}-gcc${VELMORA_CROSS_COMPILER_SUFFIX})
set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
