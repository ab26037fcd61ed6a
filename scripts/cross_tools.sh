# What the cross-target checks share besides the package installer
# (packages.sh); sourced, not run.

# The targets of a cross check, of those given: 32-bit ARM and 64-bit POWER
# give the same bytes too, but the two together add about three minutes to
# a pass that is part of every test run, so they are checked only when
# VELMORA_CROSS_ALL=1 (bash scripts/cross_check.sh, or the test command).
#   readonly targets=($(checked_targets x86-64 i686 armhf ...))
checked_targets() {
    local target
    for target in "$@"; do
        if [[ "${VELMORA_CROSS_ALL:-0}" == 1 || ("$target" != armhf && "$target" != ppc64el) ]]; then
            echo "$target"
        fi
    done
}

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
        windows) echo "$sources/cmake/toolchains/x86_64-w64-mingw32.cmake" ;;
        x86-64*) ;;
        *) echo "$sources/cmake/toolchains/$(triplet_of "$target").cmake" ;;
    esac
}

# The Debian triplet of a Linux target of the cross checks.
triplet_of() {
    case "$1" in
        i686) echo i686-linux-gnu ;;
        aarch64) echo aarch64-linux-gnu ;;
        armhf) echo arm-linux-gnueabihf ;;
        ppc64el) echo powerpc64le-linux-gnu ;;
        riscv64) echo riscv64-linux-gnu ;;
        s390x) echo s390x-linux-gnu ;;
    esac
}

# The qemu user-mode emulator of a Linux target.
qemu_of() {
    case "$1" in
        armhf) echo qemu-arm ;;
        ppc64el) echo qemu-ppc64le ;;
        *) echo "qemu-$1" ;;
    esac
}

# The Debian packages of a target's compiler.
compiler_packages_of() {
    case "$1" in
        x86-64*) echo g++ ;;
        windows) echo g++-mingw-w64-x86-64-posix ;;
        *) echo "g++-$(triplet_of "$1")" ;;
    esac
}

# The Debian packages of the compilers of the targets given, and what runs
# their programs (qemu, wine) and builds their tests (GoogleTest's source).
cross_packages() {
    local target
    echo cmake make qemu-user wine64 libgtest-dev googletest
    for target in "$@"; do
        compiler_packages_of "$target"
    done
}

# Configures BUILD_DIR for a target as the project's CMake files build it,
# with warnings as errors, and builds the targets named after it, with
# CROSS_JOBS compilers at once (default: one a core).
#   cross_build SOURCE_DIR TARGET BUILD_DIR CMAKE_TARGET...
# CROSS_CMAKE_OPTIONS (an array, when set) adds configure options, such as
# another compiler or a compiler launcher.
cross_build() {
    local sources="$1" target="$2" build="$3" toolchain options=()
    shift 3
    toolchain="$(toolchain_of "$sources" "$target")"
    [[ -n "$toolchain" ]] && options+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
    options+=(${CROSS_CMAKE_OPTIONS[@]+"${CROSS_CMAKE_OPTIONS[@]}"})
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
    local preload=()
    if [[ "$i686_native" == yes ]]; then
        [[ -n "${RUN_PRELOAD:-}" ]] && preload=(--preload "$RUN_PRELOAD")
        "$i686_loader" "${preload[@]}" --library-path /usr/i686-linux-gnu/lib "$program" "$@"
    else
        [[ -n "${RUN_PRELOAD:-}" ]] && preload=(-E "LD_PRELOAD=$RUN_PRELOAD")
        timeout 600 qemu-i386 "${preload[@]}" -L /usr/i686-linux-gnu "$program" "$@"
    fi
}

# Runs a program built for a target: on the build machine, the kernel or
# qemu, or wine. Wine is told that Unix names are UTF-8, so that a Chinese
# file name arrives as it does on Linux. RUN_PRELOAD, when set, names a
# library of the target's (x86-64 and i686) that the program loads first.
run_on() {
    local target="$1"
    shift
    case "$target" in
        x86-64*) LD_PRELOAD="${RUN_PRELOAD:-}" "$@" ;;
        i686) run_i686 "$@" ;;
        windows) LC_ALL=C.UTF-8 WINEDEBUG=-all "$(wine_program)" "$@" ;;
        *) timeout 1200 "$(qemu_of "$target")" -L "/usr/$(triplet_of "$target")" "$@" ;;
    esac
}
