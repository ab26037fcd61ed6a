#!/usr/bin/env bash
# The converter's streaming at its extremes, with the time and peak memory
# of each run from GNU time:
#   - one line of SIZE bytes without a line end (a number, then spaces),
#     beside SIZE bytes of ordinary lines ("12.3030"), each from a file and
#     from a pipe: a line of any length should cost about what the same
#     bytes in ordinary lines cost;
#   - SIZE2 bytes of UTF-8 lines ("12.3030 水平") from a pipe, which the
#     converter holds until the text ends (its last byte could still make
#     it GBK): past a few megabytes in an unnamed temporary file of TMPDIR,
#     so its memory stays small.
#
#   bench/streaming_extremes.sh [BUILD_DIR]   (default: build, a Release build)
#
# SIZE (default 1G) and SIZE2 (default 2G) take head -c sizes. The inputs are
# made in a temporary folder (TMPDIR, else /tmp) and removed at the end:
# SIZE needs twice its size on disk, and the held UTF-8 text needs SIZE2 of
# TMPDIR while it is converted.
set -euo pipefail

build=${1:-${VELMORA_BUILD_DIR:-build}}
converter=$build/cli/velmora-convert
size=${SIZE:-1G}
size2=${SIZE2:-2G}

if [ ! -x "$converter" ]; then
    echo "no $converter: build the project first (cmake --build $build)" >&2
    exit 1
fi
if [ ! -x /usr/bin/time ]; then
    echo "GNU time is needed (apt-get install time)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bytes=$(head -c "$size" /dev/zero | wc -c)
{
    printf '30.6'
    head -c $((bytes - 4)) /dev/zero | tr '\0' ' '
} > "$work/line.txt"
{ yes '12.3030' || true; } | head -c "$bytes" > "$work/lines.txt"  # yes ends by SIGPIPE

# Seconds and peak memory of one run.
measure() {
    local what=$1
    shift
    /usr/bin/time -f "$what: %e s, peak %M KB" "$@" > /dev/null
}

measure "one line of $size, file" "$converter" "$work/line.txt"
measure "$size of lines, file" "$converter" "$work/lines.txt"
measure "one line of $size, pipe" sh -c 'cat "$1" | "$2"' sh "$work/line.txt" "$converter"
measure "$size of lines, pipe" sh -c 'cat "$1" | "$2"' sh "$work/lines.txt" "$converter"
rm -f "$work/line.txt" "$work/lines.txt"

# GNU time reports the largest process of the pipeline; yes and head stay
# far below the converter.
measure "$size2 of UTF-8 lines, pipe" \
    sh -c 'yes "12.3030 水平" | head -c "$1" | "$2"' sh "$size2" "$converter"
