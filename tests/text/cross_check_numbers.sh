#!/usr/bin/env bash
# Builds the number text conversions with their tests (and the tests of the
# 128-bit arithmetic and of the exact unit conversions) for other targets and
# checks that they give the same results as on x86-64:
#
#   x86-64-portable  x86-64 with VELMORA_NO_INT128 (the 32-bit-halves arithmetic)
#   i686             32-bit x86, no native 128-bit type, x87 floating point
#   aarch64          64-bit ARM, run under qemu
#   windows          x86-64 Windows (MinGW-w64), run under wine
#   riscv64, s390x (big-endian)   run under qemu
#   armhf, ppc64el                run under qemu, with VELMORA_CROSS_ALL=1
#
# Each target is built by the project's CMake files (the toolchain files of
# cmake/toolchains/, GoogleTest from its packaged source); the unit tests of
# the number text run there, and the output of number_cross_check (300,000
# generated doubles, decimal texts and GBK texts, and the 100,000 written
# texts read back) must equal the native x86-64 output byte for byte.
# Installs its Debian packages when missing. Exits non-zero on any failure
# or difference.
#
# Usage: tests/text/cross_check_numbers.sh [build dir] [inputs per kind]
#   build dir        default /tmp/velmora-cross-numbers (kept for reuse)
#   inputs per kind  default 100000; three kinds each
set -euo pipefail

readonly source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
readonly build_dir="${1:-/tmp/velmora-cross-numbers}"
readonly per_kind="${2:-100000}"
readonly googletest=/usr/src/googletest/googletest

# ensure_packages; cross_build, run_on, wine_program, cross_packages and
# checked_targets
. "$source_dir/scripts/packages.sh"
. "$source_dir/scripts/cross_tools.sh"

readonly targets=($(checked_targets x86-64 x86-64-portable i686 aarch64 windows armhf ppc64el \
    riscv64 s390x))
readonly packages=($(cross_packages "${targets[@]}"))

readonly tests=(number_text_test uint128_test number_digit_words_test angle_units_test
    angle_text_test angle_conversion_test)

# The test folder of a test program: the number text's, the 128-bit
# arithmetic's, and the exact unit conversions' three layers.
folder_of() {
    case "$1" in
        uint128_test) echo integer ;;
        angle_units_test) echo core ;;
        angle_conversion_test) echo convert ;;
        *) echo text ;;
    esac
}

# The build folder of a target: x86-64-portable is built beside x86-64.
build_of() {
    echo "$build_dir/${1%-portable}/build"
}

# The programs a target runs: its tests and its check program, as paths.
tests_of() {
    local build exe=""
    build="$(build_of "$1")"
    [[ "$1" == windows ]] && exe=.exe
    if [[ "$1" == x86-64-portable ]]; then
        echo "$build/tests/text/number_text_portable_test"
    else
        for test in "${tests[@]}"; do
            echo "$build/tests/$(folder_of "$test")/$test$exe"
        done
    fi
}

check_program_of() {
    local exe="" suffix=""
    [[ "$1" == windows ]] && exe=.exe
    [[ "$1" == x86-64-portable ]] && suffix=_portable
    echo "$(build_of "$1")/tests/text/number_cross_check$suffix$exe"
}

build_target() {
    local target="$1"
    case "$target" in
        x86-64-portable) return 0 ;;  # built with x86-64
        x86-64)
            cross_build "$source_dir" "$target" "$(build_of "$target")" "${tests[@]}" \
                number_cross_check number_text_portable_test number_cross_check_portable ;;
        *) cross_build "$source_dir" "$target" "$(build_of "$target")" "${tests[@]}" \
            number_cross_check ;;
    esac
}

# Runs the tests and the check program of a target; the output of the
# check goes to output.txt in its folder.
run_target() {
    local target="$1" dir="$build_dir/$1" test
    mkdir -p "$dir"
    for test in $(tests_of "$target"); do
        if ! run_on "$target" "$test" --gtest_brief=1 >"$dir/$(basename "$test").log" 2>&1; then
            echo "FAIL: $(basename "$test") on $target" >&2
            tail -n 30 "$dir/$(basename "$test").log" >&2
            return 1
        fi
    done
    run_on "$target" "$(check_program_of "$target")" "$per_kind" >"$dir/output.txt"
}

# Builds and runs one target, reporting in a log of its own, so that two
# targets can go side by side on two cores.
check_target() {
    local target="$1" log="$build_dir/$1.log"
    mkdir -p "$build_dir/$target"
    if build_target "$target" >"$log" 2>&1 && run_target "$target" >>"$log" 2>&1; then
        echo "$target: tests passed"
    else
        echo "$target: FAILED (see $log)"
        tail -n 40 "$log"
        return 1
    fi
}

main() {
    ensure_packages "${packages[@]}"
    mkdir -p "$build_dir"
    export WINEPREFIX="${WINEPREFIX:-$build_dir/wineprefix}"
    local failed=0 pids=()
    # x86-64 first, for x86-64-portable; then two at a time, a compiler
    # each: the builds are what takes long.
    check_target x86-64 || failed=1
    export CROSS_JOBS=1
    for target in "${targets[@]:1}"; do
        check_target "$target" &
        pids+=($!)
        if ((${#pids[@]} == 2)); then
            wait "${pids[0]}" || failed=1
            pids=("${pids[1]}")
        fi
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || failed=1
    done
    ((failed == 0)) || exit 1

    local reference="$build_dir/x86-64/output.txt"
    echo "x86-64: $(wc -l <"$reference") lines of output"
    for target in "${targets[@]:1}"; do
        if cmp -s "$reference" "$build_dir/$target/output.txt"; then
            echo "$target: output identical to x86-64"
        else
            echo "$target: output DIFFERS from x86-64; first differences:"
            diff "$reference" "$build_dir/$target/output.txt" | head -n 20 || true
            failed=1
        fi
    done
    exit "$failed"
}

main
