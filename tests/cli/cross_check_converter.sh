#!/usr/bin/env bash
# The converter's bytes on every target: builds core, text, io, convert and
# velmora-convert with -Wall -Wextra -Werror for
#
#   x86-64    the build machine: the reference; also started in every other
#             rounding mode and with subnormals flushed to zero
#   i686      32-bit x86 Linux, run by the x86-64 kernel itself where it runs
#             32-bit programs (its real x87 unit; also at 24-bit precision),
#             otherwise under qemu-i386
#   aarch64   64-bit ARM Linux, run under qemu-aarch64
#   windows   64-bit Windows (MinGW-w64), run under wine
#   riscv64, s390x (big-endian)   Linux, run under qemu
#   armhf, ppc64el                the same, with VELMORA_CROSS_ALL=1
#
# and has each target's converter convert the bundled examples/angles.txt
# and generated files (LF and CR LF angles, full-width digits in UTF-8 and
# in GBK, radians, a field book's CSV; see cross_check_inputs.cpp) given as
# a file argument, on standard input from a file and from a pipe, and with
# -o, and in the other directions and shapes (units, fields, values, LF,
# UTF-8); checks them with --check;
# and makes it fail in a table of ways (missing input, a directory, -o into
# a missing folder, onto a directory, under a file, with an input missing).
# A floating-point setting is put in place before the converter's own code
# runs, by a library it is started with (floating_point_setting_preload.cpp),
# the way another library in the process could leave it.
# Every output, exit status and message must equal x86-64's byte for byte,
# -o must leave no temporary file, and the file kept by a failed -o must
# keep its bytes. Installs its Debian packages when missing. Exits non-zero
# on any failure or difference.
#
# Usage: tests/cli/cross_check_converter.sh [build dir] [angles per ASCII file]
#   build dir   default /tmp/velmora-cross-converter (kept for reuse)
#   angles      default 150000; the full-width files get a third as many
set -euo pipefail

readonly source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
readonly build_dir="$(mkdir -p "${1:-/tmp/velmora-cross-converter}" && cd "${1:-/tmp/velmora-cross-converter}" && pwd)"
readonly per_file="${2:-150000}"
# The runs in another floating-point setting: label, target, setting.
readonly settings=(
    "x86-64-upward x86-64 upward"
    "x86-64-downward x86-64 downward"
    "x86-64-towardzero x86-64 towardzero"
    "x86-64-flush-to-zero x86-64 flush-to-zero"
    "i686-24-bit i686 x87-24"
)

# ensure_packages; cross_build, run_on, wine_program, cross_packages,
# checked_targets
. "$source_dir/scripts/packages.sh"
. "$source_dir/scripts/cross_tools.sh"

readonly targets=($(checked_targets x86-64 i686 aarch64 windows armhf ppc64el riscv64 s390x))

readonly packages=($(cross_packages "${targets[@]}"))

converter_of() {
    local suffix=""
    [[ "$1" == windows ]] && suffix=.exe
    echo "$build_dir/$1/build/cli/velmora-convert$suffix"
}

# Runs the target's converter with the arguments.
run_converter() {
    local target="$1"
    shift
    run_on "$target" "$(converter_of "$target")" "$@"
}

# Everything below the windows, as the project's own CMake files build it,
# and on x86-64 the generator of the inputs. Called as a condition, where
# set -e does not apply: each step says itself whether it failed.
build_target() {
    local target="$1" programs=(velmora-convert)
    [[ "$target" == x86-64 ]] && programs+=(cross_check_inputs)
    [[ "$target" == x86-64 || "$target" == i686 ]] && programs+=(floating_point_setting_preload)
    cross_build "$source_dir" "$target" "$build_dir/$target/build" "${programs[@]}" \
        >"$build_dir/$target/build.log" 2>&1 || { tail -n 40 "$build_dir/$target/build.log"; return 1; }
}

# Writes "exit N" and the messages of one run to failures.txt, so that the
# exit status and the short reasons are compared too.
record_failure() {
    local target="$1" label="$2"
    shift 2
    local status=0
    run_converter "$target" "$@" >/dev/null 2>"stderr.txt" || status=$?
    {
        echo "== $label: exit $status"
        cat stderr.txt
    } >>failures.txt
}

# The ways a conversion fails, in a folder of the target's own.
run_failures() {
    local target="$1"
    mkdir -p folder
    printf 'kept\r\n' >kept.txt
    record_failure "$target" "missing input" missing.txt
    record_failure "$target" "directory as input" folder
    record_failure "$target" "-o in a missing folder" -o missing/out.txt angles_lf.txt
    record_failure "$target" "-o onto a directory" -o folder angles_lf.txt
    record_failure "$target" "-o under a file" -o kept.txt/out.txt angles_lf.txt
    record_failure "$target" "-o with an input missing" -o kept.txt angles_lf.txt missing.txt
    record_failure "$target" "unknown option" --no-such-option
    record_failure "$target" "-a with a FILE" -a 1 angles_lf.txt
    record_failure "$target" "unknown unit" --from grad angles_lf.txt
    record_failure "$target" "--places without --to dms" --places 3 angles_lf.txt
    cp kept.txt out.kept.txt
}

# Notes a conversion that did not exit with 0 in out.status, which is
# compared with the other outputs and must stay empty on x86-64.
note_status() {
    echo "$1: exit $2" >>out.status
}

# Converts every input in each way; the outputs go to out.* files beside them.
run_conversions() {
    local target="$1" input status
    : >out.status
    for input in angles.txt 角度.txt angles_lf.txt angles_crlf.txt fullwidth_utf8.txt \
        fullwidth_gbk.txt; do
        run_converter "$target" "$input" >"out.file.$input" || note_status "file $input" $?
        run_converter "$target" <"$input" >"out.stdin.$input" || note_status "stdin $input" $?
        cat "$input" | run_converter "$target" >"out.pipe.$input" || note_status "pipe $input" $?
        run_converter "$target" -o "结果.$input" "$input" || note_status "-o $input" $?
        mv "结果.$input" "out.o.$input" || note_status "-o $input made no file" 1
        status=0
        run_converter "$target" --check "$input" >"out.check.$input" || status=$?
        echo "exit $status" >>"out.check.$input"
    done
    run_converter "$target" angles_lf.txt - fullwidth_gbk.txt <fullwidth_utf8.txt >out.all ||
        note_status "three inputs" $?
    run_converter "$target" -a "１２３．４５６７８９" -a 123.456789 -a "-0.3" >out.angles ||
        note_status "-a" $?
    run_other_directions "$target"
}

# The other directions and shapes: radians and degrees back to packed
# angles, field books normalised, a CSV's fields in place, values alone with
# LF in UTF-8, and their checks.
run_other_directions() {
    local target="$1" status
    run_converter "$target" --from rad --to dms --places 3 radians.txt >out.rad_dms ||
        note_status "rad to dms" $?
    run_converter "$target" --from rad --to deg --values radians.txt >out.rad_deg ||
        note_status "rad to deg" $?
    run_converter "$target" --from deg --to dms --places 6 <radians.txt >out.deg_dms ||
        note_status "deg to dms" $?
    run_converter "$target" --to dms --places 0 angles_lf.txt >out.dms_dms ||
        note_status "dms to dms" $?
    run_converter "$target" --to deg angles_crlf.txt fullwidth_utf8.txt >out.dms_deg ||
        note_status "dms to deg" $?
    run_converter "$target" --field 3,4 -d , --header field_book.csv >out.csv ||
        note_status "csv fields" $?
    cat field_book.csv | run_converter "$target" --field 4,3 -d, --to dms --values --line-end lf \
        --encoding utf-8 >out.csv_values || note_status "csv values" $?
    run_converter "$target" --field 1 --from deg --to rad --encoding utf-8 fullwidth_gbk.txt \
        >out.blank_fields || note_status "blank fields" $?
    run_converter "$target" --values --line-end lf --encoding utf-8 fullwidth_gbk.txt >out.utf8 ||
        note_status "values in utf-8" $?
    run_converter "$target" --from rad --to dms --places 4 -a 2.160174089302 -a -1e-9 \
        --to=dms -a 1e300 >out.angles_dms || note_status "-a to dms" $?
    status=0
    run_converter "$target" --check --field 3,4 -d , --header field_book.csv >out.check_csv ||
        status=$?
    echo "exit $status" >>out.check_csv
    status=0
    run_converter "$target" --check --from rad --encoding utf-8 radians.txt fullwidth_gbk.txt \
        >out.check_rad || status=$?
    echo "exit $status" >>out.check_rad
}

# Runs one target in a folder of its own holding copies of the inputs, named
# by LABEL (the target, or a run in another floating-point setting).
#   run_target LABEL TARGET [SETTING]
run_target() {
    local label="$1" target="$2" setting="${3:-}" folder="$build_dir/$1/run"
    rm -rf "$folder"
    mkdir -p "$folder"
    cp "$build_dir"/inputs/* "$folder"/
    (
        if [[ -n "$setting" ]]; then
            export VELMORA_FLOATING_POINT="$setting"
            export RUN_PRELOAD="$build_dir/$target/build/tests/cli/libfloating_point_setting_preload.so"
        fi
        cd "$folder"
        run_conversions "$target"
        run_failures "$target"
        # No temporary file of -o may be left beside its target.
        if ls -A | grep -q '\.tmp$'; then
            echo "$target: temporary files left behind: $(ls -A | grep '\.tmp$')" >&2
            exit 1
        fi
    )
}

make_inputs() {
    mkdir -p "$build_dir/inputs"
    "$build_dir/x86-64/build/tests/cli/cross_check_inputs" "$build_dir/inputs" "$per_file"
    cp "$source_dir/examples/angles.txt" "$build_dir/inputs/angles.txt"
    # A Chinese file name, given on the command line.
    cp "$source_dir/examples/angles.txt" "$build_dir/inputs/角度.txt"
}

# Compares every out.* file of a run (its label) with x86-64's.
compare_target() {
    local target="$1" reference="$build_dir/x86-64/run" folder="$build_dir/$1/run"
    local files=0 bytes=0 differing=0 name
    for name in $(cd "$reference" && ls out.* failures.txt); do
        files=$((files + 1))
        bytes=$((bytes + $(wc -c <"$reference/$name")))
        if ! cmp -s "$reference/$name" "$folder/$name"; then
            echo "$target: $name DIFFERS from x86-64:" >&2
            diff <(od -An -c "$reference/$name" | head -n 2000) \
                <(od -An -c "$folder/$name" | head -n 2000) | head -n 10 >&2 || true
            differing=$((differing + 1))
        fi
    done
    echo "$target: $files outputs ($bytes bytes) compared, $differing differ"
    ((differing == 0))
}

main() {
    ensure_packages "${packages[@]}"
    export WINEDEBUG=-all
    export WINEPREFIX="${WINEPREFIX:-$build_dir/wineprefix}"
    local target failed=0
    for target in "${targets[@]}"; do
        mkdir -p "$build_dir/$target/build"
        if ! build_target "$target"; then
            echo "$target: build FAILED" >&2
            return 1
        fi
    done
    make_inputs
    echo "inputs: $(cat "$build_dir"/inputs/angles_*.txt "$build_dir"/inputs/fullwidth_*.txt \
        "$build_dir"/inputs/radians.txt "$build_dir"/inputs/field_book.csv | wc -l) generated lines"
    # The first start of wine sets up its prefix and talks about it.
    "$(wine_program)" cmd /c exit >/dev/null 2>&1 || true
    local labels=() setting
    for target in "${targets[@]}"; do
        run_target "$target" "$target" || failed=1
        labels+=("$target")
    done
    for setting in "${settings[@]}"; do
        # shellcheck disable=SC2086  # label, target and setting as words
        run_target $setting || failed=1
        labels+=("${setting%% *}")
    done
    if [[ -s "$build_dir/x86-64/run/out.status" ]]; then
        echo "x86-64: conversions failed:" >&2
        cat "$build_dir/x86-64/run/out.status" >&2
        failed=1
    fi
    for target in "${labels[@]:1}"; do
        compare_target "$target" || failed=1
    done
    return "$failed"
}

main
