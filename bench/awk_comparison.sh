# Shared by the benchmarks that time velmora-convert against awk programs
# (convert_vs_awk.sh, directions_vs_awk.sh): the build's converter and the
# deterministic angle file, and timing two commands in turn. Sourced, not
# run, after `set -euo pipefail`; takes the build folder as its first
# argument.

build=${1:-${VELMORA_BUILD_DIR:-build}}
converter=$build/cli/velmora-convert
angles=${VELMORA_BENCH_ANGLES:-$build/bench/angles-1m.txt}

if [ ! -x "$converter" ]; then
    echo "no $converter: build the project first (cmake --build $build)" >&2
    exit 1
fi
if ! command -v mawk >/dev/null; then
    echo "mawk is needed for the comparison" >&2
    exit 1
fi

# Park-Miller "minimal standard" generator: its products stay below 2^53, so
# awk's doubles compute it exactly and the file is the same everywhere.
# Degrees 0-359, minutes and seconds 00-59, one line in four with two decimals
# of seconds; CR LF line ends as a field book exported on the desktop has.
#   generate_angles FILE
generate_angles() {
    mkdir -p "$(dirname "$1")"
    mawk 'BEGIN {
        x = 20240611
        for (i = 0; i < 1000000; i++) {
            x = (x * 16807) % 2147483647; d = x % 360
            x = (x * 16807) % 2147483647; m = x % 60
            x = (x * 16807) % 2147483647; s = x % 60
            x = (x * 16807) % 2147483647
            if (x % 4 == 0) {
                x = (x * 16807) % 2147483647
                printf "%d.%02d%02d%02d\r\n", d, m, s, x % 100
            } else {
                printf "%d.%02d%02d\r\n", d, m, s
            }
        }
    }' > "$1.part"
    mv "$1.part" "$1"
}

now_ns() { date +%s%N; }

# Milliseconds that one run of the command takes, its output thrown away.
time_ms() {
    local start end
    start=$(now_ns)
    "$@" > /dev/null
    end=$(now_ns)
    echo $(((end - start) / 1000000))
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

# Runs the converter's command and the awk command RUNS times each, in turn,
# and prints both medians and the speed-up against the target.
#   compare LABEL TARGET -- CONVERTER COMMAND... -- AWK COMMAND...
compare() {
    local label="$1" target="$2" run
    shift 3
    local converter_command=() awk_command=()
    while [ "$1" != -- ]; do
        converter_command+=("$1")
        shift
    done
    shift
    awk_command=("$@")
    local converter_times=() awk_times=()
    for ((run = 0; run < ${RUNS:-5}; run++)); do
        converter_times+=("$(time_ms "${converter_command[@]}")")
        awk_times+=("$(time_ms "${awk_command[@]}")")
    done
    local converter_ms awk_ms
    converter_ms=$(median "${converter_times[@]}")
    awk_ms=$(median "${awk_times[@]}")
    echo "$label"
    echo "  velmora-convert ms: ${converter_times[*]}  median $converter_ms"
    echo "  mawk ms:            ${awk_times[*]}  median $awk_ms"
    awk -v a="$awk_ms" -v c="$converter_ms" -v t="$target" \
        'BEGIN { printf "  speed-up:           %.1fx (target >= %sx)\n", a / (c > 0 ? c : 1), t }'
}

[ -f "$angles" ] || generate_angles "$angles"
