# 64-bit RISC-V Linux, built with Debian's cross compiler
# (g++-riscv64-linux-gnu) and run under qemu-riscv64 -L /usr/riscv64-linux-gnu.
# Its one-byte atomic operations live in libatomic, which the build finds and
# links (io/CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(VELMORA_CROSS_TRIPLET riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
