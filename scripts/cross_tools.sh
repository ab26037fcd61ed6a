# What the cross-target checks share besides the package installer
# (packages.sh); sourced, not run.

# The 64-bit wine loader, wherever the installed wine puts it.
wine_program() {
    if command -v wine64 >/dev/null; then
        echo wine64
    elif [[ -x /usr/lib/wine/wine64 ]]; then
        echo /usr/lib/wine/wine64
    else
        echo wine
    fi
}

# The toolchain file of a target of the cross checks (none for x86-64, the
# build machine).
toolchain_of() {
    local sources="$1" target="$2"
    case "$target" in
        i686) echo "$sources/cmake/toolchains/i686-linux-gnu.cmake" ;;
        aarch64) echo "$sources/cmake/toolchains/aarch64-linux-gnu.cmake" ;;
        windows) echo "$sources/cmake/toolchains/x86_64-w64-mingw32.cmake" ;;
    esac
}

# Configures BUILD_DIR for a target as the project's CMake files build it,
# with warnings as errors, and builds the targets named after it, with
# CROSS_JOBS compilers at once (default: one a core).
#   cross_build SOURCE_DIR TARGET BUILD_DIR CMAKE_TARGET...
cross_build() {
    local sources="$1" target="$2" build="$3" toolchain options=()
    shift 3
    toolchain="$(toolchain_of "$sources" "$target")"
    [[ -n "$toolchain" ]] && options+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
    cmake -S "$sources" -B "$build" "${options[@]}" -DVELMORA_UI=OFF -DVELMORA_TESTS=OFF \
        -DVELMORA_CROSS_CHECK=ON -DVELMORA_WERROR=ON >/dev/null &&
        cmake --build "$build" -j"${CROSS_JOBS:-$(nproc)}" --target "$@"
}

# A 32-bit x86 program runs on the x86-64 kernel itself, through the cross
# toolchain's loader, where the kernel takes 32-bit programs: that is the
# real x87 unit, and fast. qemu-i386 is the fallback; it does not run a
# second thread reliably (its emulated futexes can stall the first wait for
# good), so the native way is preferred.
i686_loader=/usr/i686-linux-gnu/lib/ld-linux.so.2
run_i686() {
    local program="$1"
    shift
    if [[ -z "${i686_native:-}" ]]; then
        i686_native=no
        # The loader is itself a 32-bit program.
        "$i686_loader" --version >/dev/null 2>&1 && i686_native=yes
    fi
    if [[ "$i686_native" == yes ]]; then
        "$i686_loader" --library-path /usr/i686-linux-gnu/lib "$program" "$@"
    else
        timeout 600 qemu-i386 -L /usr/i686-linux-gnu "$program" "$@"
    fi
}

# Runs a program built for a target: on the build machine, the kernel or
# qemu, or wine. Wine is told that Unix names are UTF-8, so that a Chinese
# file name arrives as it does on Linux.
run_on() {
    local target="$1"
    shift
    case "$target" in
        x86-64*) "$@" ;;
        i686) run_i686 "$@" ;;
        aarch64) qemu-aarch64 -L /usr/aarch64-linux-gnu "$@" ;;
        windows) LC_ALL=C.UTF-8 WINEDEBUG=-all "$(wine_program)" "$@" ;;
    esac
}
