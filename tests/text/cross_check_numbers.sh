#!/usr/bin/env bash
# Builds the number text conversions with their tests for other targets and
# checks that they give the same results as on x86-64:
#
#   x86-64-portable  x86-64 with VELMORA_NO_INT128 (the 32-bit-halves arithmetic)
#   i686             32-bit x86, no native 128-bit type, x87 floating point
#   aarch64          64-bit ARM, run under qemu
#   windows          x86-64 Windows (MinGW-w64), run under wine
#
# For each target the unit tests of the number text run there, and the
# output of number_cross_check (300,000 generated doubles, decimal texts and
# GBK texts, and the 100,000 written texts read back) must equal the native
# x86-64 output byte for byte. Installs its Debian packages when
# missing. Exits non-zero on any failure or difference.
#
# Usage: tests/text/cross_check_numbers.sh [build dir] [inputs per kind]
#   build dir        default /tmp/velmora-cross-numbers (kept for reuse)
#   inputs per kind  default 100000; three kinds each
set -euo pipefail

readonly source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
readonly build_dir="${1:-/tmp/velmora-cross-numbers}"
readonly per_kind="${2:-100000}"
readonly googletest=/usr/src/googletest/googletest

readonly packages=(g++ g++-i686-linux-gnu g++-aarch64-linux-gnu g++-mingw-w64-x86-64-posix
    qemu-user wine64 googletest)

# ensure_packages and wine_program
. "$source_dir/scripts/packages.sh"
. "$source_dir/scripts/cross_tools.sh"

# compiler and runner of each target; the runner prefixes the program.
compiler_of() {
    case "$1" in
        x86-64 | x86-64-portable) echo g++ ;;
        i686) echo i686-linux-gnu-g++ ;;
        aarch64) echo aarch64-linux-gnu-g++ ;;
        windows) echo x86_64-w64-mingw32-g++-posix ;;
    esac
}

run_on() {
    local target="$1"
    shift
    case "$target" in
        x86-64 | x86-64-portable) "$@" ;;
        i686) qemu-i386 -L /usr/i686-linux-gnu "$@" ;;
        aarch64) qemu-aarch64 -L /usr/aarch64-linux-gnu "$@" ;;
        windows)
            WINEDEBUG=-all WINEPREFIX="${WINEPREFIX:-$build_dir/wineprefix}" "$(wine_program)" "$@" ;;
    esac
}

# GoogleTest is packaged as a library for the build machine only; every
# target gets its own, built once from the packaged source.
build_googletest() {
    local compiler="$1" out="$2"
    [[ -f "$out/gtest_main.o" ]] && return 0
    mkdir -p "$out"
    "$compiler" -std=c++20 -O1 -I"$googletest/include" -I"$googletest" \
        -c "$googletest/src/gtest-all.cc" -o "$out/gtest-all.o"
    "$compiler" -std=c++20 -O1 -I"$googletest/include" \
        -c "$googletest/src/gtest_main.cc" -o "$out/gtest_main.o"
}

# The project's flags for the number text, plus what a target needs to run
# on its own: static runtime libraries under wine.
build_target() {
    local target="$1" compiler dir flags=() link=()
    compiler="$(compiler_of "$target")"
    dir="$build_dir/$target"
    mkdir -p "$dir"
    [[ "$target" == x86-64-portable ]] && flags+=(-DVELMORA_NO_INT128)
    [[ "$target" == windows ]] && link+=(-static)
    local exe=""
    [[ "$target" == windows ]] && exe=.exe
    build_googletest "$compiler" "$dir/gtest"
    local common=(-std=c++20 -O2 -Wall -Wextra -Werror -ffp-contract=off "${flags[@]}"
        -I"$source_dir")
    local sources=("$source_dir"/text/number_text.cpp "$source_dir"/text/number_general.cpp
        "$source_dir"/text/number_layout.cpp)
    local objects=()
    for source in "${sources[@]}"; do
        local object
        object="$dir/$(basename "$source" .cpp).o"
        "$compiler" "${common[@]}" -c "$source" -o "$object"
        objects+=("$object")
    done
    "$compiler" "${common[@]}" "$source_dir"/tests/text/number_cross_check.cpp "${objects[@]}" \
        "${link[@]}" -o "$dir/number_cross_check$exe"
    for test in number_text_test number_uint128_test number_digit_words_test; do
        "$compiler" "${common[@]}" -isystem "$googletest/include" \
            "$source_dir/tests/text/$test.cpp" "${objects[@]}" "$dir"/gtest/gtest-all.o "$dir"/gtest/gtest_main.o \
            "${link[@]}" -pthread -o "$dir/$test$exe"
    done
}

# Runs the tests and the check program of a target; the output of the
# check goes to output.txt in its folder.
run_target() {
    local target="$1" dir="$build_dir/$1" exe=""
    [[ "$target" == windows ]] && exe=.exe
    for test in number_text_test number_uint128_test number_digit_words_test; do
        if ! run_on "$target" "$dir/$test$exe" --gtest_brief=1 >"$dir/$test.log" 2>&1; then
            echo "FAIL: $test on $target" >&2
            tail -n 30 "$dir/$test.log" >&2
            return 1
        fi
    done
    run_on "$target" "$dir/number_cross_check$exe" "$per_kind" >"$dir/output.txt"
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
    local targets=(x86-64 x86-64-portable i686 aarch64 windows)
    local failed=0 pids=()
    # Two at a time: the builds are what takes long.
    for target in "${targets[@]}"; do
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
