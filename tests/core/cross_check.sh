#!/bin/bash
# The same digits on every machine: converts every whole-second packed angle
# and a few million random ones on x86-64, on 32-bit x86 with x87 arithmetic
# (under qemu-i386, and on the kernel itself with the unit at 24-bit
# precision), on aarch64 (under qemu-aarch64), and on x86-64 in every
# rounding mode, with subnormals flushed to zero and with the x87 unit at 53
# bits; then builds that fuse multiplies and adds wherever the compiler may
# (the project's flags followed by -ffp-contract=fast, with gcc and clang),
# and fails on any result whose bits differ from x86-64's. On x86-64 the
# angles are also converted by the x87 unit itself, step by step, and must
# match too.
#
# Usage: tests/core/cross_check.sh [random angle count, default 2000000]
# Needs Debian/Ubuntu; installs its compilers and qemu when they are missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
count=${1:-2000000}
work=$(mktemp -d /tmp/velmora-cross-check.XXXXXX)
trap 'rm -rf "$work"' EXIT

packages=(g++ clang g++-i686-linux-gnu g++-aarch64-linux-gnu qemu-user)
missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    # Another apt-get may hold the lock for a while: wait for it.
    for attempt in $(seq 1 60); do
        if $sudo apt-get install -y "${missing[@]}" >"$work/apt.log" 2>&1; then
            break
        fi
        if ! grep -q "lock" "$work/apt.log"; then
            $sudo apt-get update >/dev/null 2>&1 || true
        fi
        [[ $attempt -lt 60 ]] || { cat "$work/apt.log"; exit 1; }
        sleep 5
    done
fi

flags=(-std=c++20 -O2 -Wall -Wextra -Werror -ffp-contract=off -I"$root")
core=("$root/core/survey_math.cpp" "$root/core/survey_formulas.cpp")
outputs="$root/tests/core/cross_check_outputs.cpp"

g++ "${flags[@]}" -o "$work/inputs" "$root/tests/core/cross_check_inputs.cpp" \
    "$root/text/number_text.cpp" "$root/text/number_general.cpp" "$root/text/number_layout.cpp" \
    "${core[@]}" &
g++ "${flags[@]}" -o "$work/x86_64" "$outputs" "${core[@]}" &
i686-linux-gnu-g++ "${flags[@]}" -static -o "$work/i686" "$outputs" "${core[@]}" &
aarch64-linux-gnu-g++ "${flags[@]}" -static -o "$work/aarch64" "$outputs" "${core[@]}" &
wait %1 %2 %3 %4
# Builds whose flags, after the project's, let the compiler fuse every
# multiply and add it can (x86-64 needs a CPU with fused multiply-add).
fused=(-ffp-contract=fast)
aarch64-linux-gnu-g++ "${flags[@]}" "${fused[@]}" -static -o "$work/aarch64-fused" "$outputs" \
    "${core[@]}" &
x86_fused=()
if grep -qw fma /proc/cpuinfo; then
    x86_fused=(gcc clang)
    g++ "${flags[@]}" "${fused[@]}" -march=x86-64-v3 -o "$work/x86_64-gcc-fused" "$outputs" \
        "${core[@]}" &
    clang++ "${flags[@]}" "${fused[@]}" -march=x86-64-v3 -o "$work/x86_64-clang-fused" \
        "$outputs" "${core[@]}" &
fi
wait

"$work/inputs" "$work/angles" "$count"
"$work/x86_64" "$work/angles" "$work/expected"

failed=0
check() {
    local name=$1
    shift
    printf '%-24s ' "$name:"
    if ! "$@" || ! "$work/x86_64" compare "$work/expected" "$work/out"; then
        failed=1
    fi
}
check "x86-64 x87 unit" "$work/x86_64" "$work/angles" "$work/out" x87-unit
for setting in upward downward towardzero x87-53; do
    check "x86-64 $setting" "$work/x86_64" "$work/angles" "$work/out" "$setting"
done
check "x86-64 flush-to-zero" "$work/x86_64" "$work/angles" "$work/out" flush-to-zero
check "i686 (x87)" qemu-i386 -L /usr/i686-linux-gnu "$work/i686" "$work/angles" "$work/out"
check "i686 (x87) upward" qemu-i386 -L /usr/i686-linux-gnu "$work/i686" "$work/angles" \
    "$work/out" upward
# The precision control on the real unit: the x86-64 kernel runs the static
# 32-bit program itself.
if "$work/i686" steps >/dev/null 2>&1; then
    check "i686 (x87) 24-bit" "$work/i686" "$work/angles" "$work/out" x87-24
else
    echo "i686 (x87) 24-bit:       skipped, this kernel does not run 32-bit programs"
fi
check "aarch64" qemu-aarch64 -L /usr/aarch64-linux-gnu "$work/aarch64" "$work/angles" "$work/out"
check "aarch64 downward" qemu-aarch64 -L /usr/aarch64-linux-gnu "$work/aarch64" "$work/angles" \
    "$work/out" downward
check "aarch64 flush-to-zero" qemu-aarch64 -L /usr/aarch64-linux-gnu "$work/aarch64" \
    "$work/angles" "$work/out" flush-to-zero
check "aarch64 fused" qemu-aarch64 -L /usr/aarch64-linux-gnu "$work/aarch64-fused" \
    "$work/angles" "$work/out"
for compiler in "${x86_fused[@]}"; do
    check "x86-64 fused ($compiler)" "$work/x86_64-$compiler-fused" "$work/angles" "$work/out"
done
# The pragmas keep gcc from fusing the double steps, so they stay in use
# there; clang's -ffp-contract=fast overrides pragmas, and its build may
# fall back to the integer steps at start-up (right either way).
for binary in aarch64-fused x86_64-gcc-fused; do
    [[ -x "$work/$binary" ]] || continue
    runner=()
    [[ $binary == aarch64* ]] && runner=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
    steps=$("${runner[@]}" "$work/$binary" steps)
    printf '%-24s %s steps\n' "$binary:" "$steps"
    [[ $steps == double ]] || failed=1
done
[[ ! -x "$work/x86_64-clang-fused" ]] ||
    printf '%-24s %s steps\n' "x86_64-clang-fused:" "$("$work/x86_64-clang-fused" steps)"

if ((failed)); then
    echo "FAILED: results differ between targets or settings"
    exit 1
fi
echo "all targets and settings agree"
