#!/usr/bin/env bash
# The same digits on every machine: converts every whole-second packed angle,
# the whole-minute ones to 999 degrees and a few million random ones, and
# writes the exact unit conversions of every direction of about 74,000
# values (tests/convert/units_cross_check.cpp), on
#
#   x86-64    the build machine: the reference; also converted by the x87
#             unit itself step by step, in every rounding mode, with
#             subnormals flushed to zero and with the x87 unit at 53 bits
#   i686      32-bit x86 with x87 arithmetic: on the kernel itself (and at
#             24-bit precision) where it runs 32-bit programs, else qemu-i386
#   aarch64   64-bit ARM, under qemu, also rounding downward and flushing
#   riscv64, s390x (big-endian)   under qemu
#   armhf, ppc64el                under qemu, with VELMORA_CROSS_ALL=1
#
# and in builds whose flags, after the project's, let the compiler fuse every
# multiply and add it can (gcc and clang on x86-64, gcc on aarch64), the way
# another build system or a distribution's flags might. Every result's bits
# must equal x86-64's. Each target is built by the project's CMake files
# (cmake/toolchains/). Installs its Debian packages when missing; exits
# non-zero on any difference.
#
# Usage: tests/core/cross_check.sh [build dir] [random angle count]
#   build dir   default /tmp/velmora-cross-angles (kept for reuse; the other
#               cross checks share its per-target builds)
#   count       default 2000000
set -euo pipefail

readonly source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
readonly build_dir="$(mkdir -p "${1:-/tmp/velmora-cross-angles}" && cd "${1:-/tmp/velmora-cross-angles}" && pwd)"
readonly count="${2:-2000000}"

# ensure_packages; cross_build, run_on, cross_packages, checked_targets
. "$source_dir/scripts/packages.sh"
. "$source_dir/scripts/cross_tools.sh"

readonly targets=($(checked_targets x86-64 i686 aarch64 armhf ppc64el riscv64 s390x))

outputs_of() {
    echo "$build_dir/$1/build/tests/core/angle_cross_check_outputs"
}

units_of() {
    echo "$build_dir/$1/build/tests/convert/units_cross_check"
}

# Builds the check programs of a build of a target, quietly unless it fails.
build_outputs() {
    local target="$1" build="$2"
    mkdir -p "$build"
    cross_build "$source_dir" "$target" "$build" angle_cross_check_outputs "${@:3}" \
        >"$build.log" 2>&1 || { tail -n 40 "$build.log"; return 1; }
}

# A compiler launcher that puts flags after everything the project passes,
# as a later word on the command line wins.
write_launcher() {
    local launcher="$build_dir/$1"
    shift
    printf '#!/bin/sh\nexec "$@" %s\n' "$*" >"$launcher"
    chmod +x "$launcher"
    echo "$launcher"
}

# The fused builds: NAME TARGET COMPILER FLAGS...
build_fused() {
    local name="$1" target="$2" compiler="$3" launcher
    shift 3
    launcher="$(write_launcher "fuse-$name" -ffp-contract=fast "$@")"
    local CROSS_CMAKE_OPTIONS=(-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher")
    [[ -n "$compiler" ]] && CROSS_CMAKE_OPTIONS+=(-DCMAKE_CXX_COMPILER="$compiler")
    build_outputs "$target" "$build_dir/$name/build"
}

failed=0
# Converts the angles on a target in a setting, and compares with x86-64.
check() {
    local label="$1" target="$2" program="$3" setting="$4"
    printf '%-26s ' "$label:"
    if ! run_on "$target" "$program" "$build_dir/angles" "$build_dir/out" "$setting" ||
        ! "$(outputs_of x86-64)" compare "$build_dir/expected" "$build_dir/out"; then
        failed=1
    fi
}

# The exact unit conversions of every direction on a target in a setting,
# against x86-64's text.
check_units() {
    local target="$1" setting="$2"
    printf '%-26s ' "units $target $setting:"
    if run_on "$target" "$(units_of "$target")" "$setting" >"$build_dir/units-out" &&
        cmp -s "$build_dir/units-expected" "$build_dir/units-out"; then
        echo "$(wc -l <"$build_dir/units-out") lines, the same bytes"
    else
        echo "DIFFERENT"
        failed=1
    fi
}

# Which steps a build's DmsToRad takes; the fused gcc builds must keep the
# double steps (the pragmas keep contraction off there), while clang's
# -ffp-contract=fast overrides pragmas and may send every angle to the
# integer steps at start-up: right either way, only slower.
report_steps() {
    local name="$1" target="$2" must_be_double="$3" steps
    steps="$(run_on "$target" "$build_dir/$name/build/tests/core/angle_cross_check_outputs" steps)"
    printf '%-26s %s steps\n' "$name:" "$steps"
    if [[ "$must_be_double" == yes && "$steps" != double ]]; then
        failed=1
    fi
}

main() {
    ensure_packages clang $(cross_packages "${targets[@]}")

    build_outputs x86-64 "$build_dir/x86-64/build" angle_cross_check_inputs units_cross_check
    "$build_dir/x86-64/build/tests/core/angle_cross_check_inputs" "$build_dir/angles" "$count"
    "$(outputs_of x86-64)" "$build_dir/angles" "$build_dir/expected"
    for target in "${targets[@]:1}"; do
        build_outputs "$target" "$build_dir/$target/build" units_cross_check
    done
    build_fused aarch64-fused aarch64 ""
    local x86_fused=()
    if grep -qw fma /proc/cpuinfo; then
        x86_fused=(gcc clang)
        build_fused x86-64-gcc-fused x86-64 "" -march=x86-64-v3
        build_fused x86-64-clang-fused x86-64 clang++ -march=x86-64-v3
    fi

    local setting
    check "x86-64 x87 unit" x86-64 "$(outputs_of x86-64)" x87-unit
    for setting in upward downward towardzero flush-to-zero x87-53; do
        check "x86-64 $setting" x86-64 "$(outputs_of x86-64)" "$setting"
    done
    check "i686 (x87)" i686 "$(outputs_of i686)" nearest
    check "i686 (x87) upward" i686 "$(outputs_of i686)" upward
    check "i686 (x87) 24-bit" i686 "$(outputs_of i686)" x87-24
    for target in "${targets[@]:2}"; do
        check "$target" "$target" "$(outputs_of "$target")" nearest
    done
    check "aarch64 downward" aarch64 "$(outputs_of aarch64)" downward
    check "aarch64 flush-to-zero" aarch64 "$(outputs_of aarch64)" flush-to-zero
    check "aarch64 fused" aarch64 "$build_dir/aarch64-fused/build/tests/core/angle_cross_check_outputs" \
        nearest
    report_steps aarch64-fused aarch64 yes
    local compiler
    for compiler in "${x86_fused[@]}"; do
        check "x86-64 fused ($compiler)" x86-64 \
            "$build_dir/x86-64-$compiler-fused/build/tests/core/angle_cross_check_outputs" nearest
        report_steps "x86-64-$compiler-fused" x86-64 "$([[ $compiler == gcc ]] && echo yes || echo no)"
    done

    "$(units_of x86-64)" >"$build_dir/units-expected"
    for target in "${targets[@]}"; do
        check_units "$target" nearest
    done
    for setting in upward downward towardzero flush-to-zero; do
        check_units x86-64 "$setting"
    done
    check_units i686 x87-24
    check_units aarch64 flush-to-zero

    if ((failed)); then
        echo "FAILED: results differ between targets or settings"
        exit 1
    fi
    echo "all targets and settings agree"
}

main
