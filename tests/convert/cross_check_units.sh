#!/usr/bin/env bash
# The unit conversions on other targets: builds the exact conversion engine
# (core), its layout (text) and the step that joins them (convert) with
# their unit tests for 32-bit x86 (x87 arithmetic, no native 128-bit type)
# and 64-bit ARM, runs the tests there, and compares the output of
# angle_cross_check (about 74,000 values in every direction and at every
# number of places) with x86-64's byte for byte, also in every rounding
# mode, with subnormals flushed to zero, and with the x87 unit at 24-bit
# precision. The 32-bit programs run on the x86-64 kernel itself, on the
# real x87 unit; the ARM ones under qemu-aarch64.
#
# Usage: tests/convert/cross_check_units.sh [build dir]
#   build dir  default /tmp/velmora-cross-units (GoogleTest is kept for reuse)
# Exits non-zero on any failure or difference.
set -euo pipefail

readonly source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
readonly build_dir="${1:-/tmp/velmora-cross-units}"
readonly googletest=/usr/src/googletest/googletest

# install_missing_packages
. "$source_dir/scripts/cross_tools.sh"
install_missing_packages g++ g++-i686-linux-gnu g++-aarch64-linux-gnu qemu-user googletest

readonly sources=(core/survey_math.cpp core/survey_formulas.cpp core/angle_units.cpp
    core/angle_units_general.cpp text/number_text.cpp text/number_general.cpp
    text/number_layout.cpp text/number_extent.cpp text/angle_text.cpp
    convert/angle_conversion.cpp)
readonly tests=(tests/core/angle_units_test tests/text/angle_text_test
    tests/convert/angle_conversion_test)

compiler_of() {
    case "$1" in
        x86-64) echo g++ ;;
        i686) echo i686-linux-gnu-g++ ;;
        aarch64) echo aarch64-linux-gnu-g++ ;;
    esac
}

run_on() {
    local target="$1"
    shift
    case "$target" in
        aarch64) qemu-aarch64 -L /usr/aarch64-linux-gnu "$@" ;;
        *) "$@" ;;
    esac
}

build_target() {
    local target="$1" compiler dir
    compiler="$(compiler_of "$target")"
    dir="$build_dir/$target"
    mkdir -p "$dir/gtest"
    local common=(-std=c++20 -O2 -Wall -Wextra -Werror -ffp-contract=off -I"$source_dir")
    [[ "$target" != x86-64 ]] && common+=(-static)
    if [[ ! -f "$dir/gtest/gtest_main.o" ]]; then
        "$compiler" -std=c++20 -O1 -I"$googletest/include" -I"$googletest" \
            -c "$googletest/src/gtest-all.cc" -o "$dir/gtest/gtest-all.o"
        "$compiler" -std=c++20 -O1 -I"$googletest/include" \
            -c "$googletest/src/gtest_main.cc" -o "$dir/gtest/gtest_main.o"
    fi
    local objects=() source
    for source in "${sources[@]}"; do
        objects+=("$dir/$(basename "$source" .cpp).o")
        "$compiler" "${common[@]}" -c "$source_dir/$source" -o "${objects[-1]}"
    done
    "$compiler" "${common[@]}" "$source_dir/tests/convert/angle_cross_check.cpp" "${objects[@]}" \
        -o "$dir/angle_cross_check"
    local test
    for test in "${tests[@]}"; do
        "$compiler" "${common[@]}" -isystem "$googletest/include" "$source_dir/$test.cpp" \
            "${objects[@]}" "$dir/gtest/gtest-all.o" "$dir/gtest/gtest_main.o" -pthread \
            -o "$dir/$(basename "$test")"
    done
}

failed=0
check() {
    local label="$1" target="$2" setting="$3" sum
    sum=$(run_on "$target" "$build_dir/$target/angle_cross_check" "$setting" | md5sum)
    if [[ "$sum" == "$expected" ]]; then
        printf '%-28s same bytes\n' "$label:"
    else
        printf '%-28s DIFFERENT\n' "$label:"
        failed=1
    fi
}

# The three builds side by side, each with a log of its own.
pids=()
for target in x86-64 i686 aarch64; do
    mkdir -p "$build_dir/$target"
    build_target "$target" >"$build_dir/$target/build.log" 2>&1 &
    pids+=($!)
done
for i in 0 1 2; do
    if ! wait "${pids[$i]}"; then
        echo "FAILED: the build, see $build_dir/*/build.log" >&2
        exit 1
    fi
done

for target in i686 aarch64; do
    for test in "${tests[@]}"; do
        name=$(basename "$test")
        if run_on "$target" "$build_dir/$target/$name" --gtest_brief=1 >"$build_dir/$target/$name.log" 2>&1; then
            printf '%-28s passed\n' "$target $name:"
        else
            printf '%-28s FAILED\n' "$target $name:"
            tail -n 30 "$build_dir/$target/$name.log"
            failed=1
        fi
    done
done

expected=$("$build_dir/x86-64/angle_cross_check" | md5sum)
for setting in upward downward towardzero flush-to-zero; do
    check "x86-64 $setting" x86-64 "$setting"
done
for setting in nearest upward x87-24; do
    check "i686 (x87) $setting" i686 "$setting"
done
for setting in nearest downward flush-to-zero; do
    check "aarch64 $setting" aarch64 "$setting"
done

if ((failed)); then
    echo "FAILED: the unit conversions differ between targets or settings"
    exit 1
fi
echo "all targets and settings agree"
