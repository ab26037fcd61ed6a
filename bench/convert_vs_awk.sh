#!/usr/bin/env bash
# Times velmora-convert against an awk one-liner that does the same arithmetic
# on a file of 1,000,000 field-book angles, shows the converter's peak memory
# on that file and on one ten times as long, and checks that results from a
# pipe come out before the pipe ends.
#
#   bench/convert_vs_awk.sh [BUILD_DIR]      (default: build, a Release build)
#
# The angle file is made once, deterministically, as BUILD_DIR/bench/angles-1m.txt
# (or VELMORA_BENCH_ANGLES). Both programs write to /dev/null; each is run
# RUNS times (default 5), alternating, and the medians are compared.
set -euo pipefail

# build, converter, angles (made once); compare
. "$(dirname "$0")/awk_comparison.sh"

awk_program='{s=$1;neg=(substr(s,1,1)=="-");if(neg)s=substr(s,2);i=index(s,".");if(i){d=substr(s,1,i-1);f=substr(s,i+1)}else{d=s;f=""};f=f "0000";r=((d*60+substr(f,1,2))*60+(substr(f,3,2) "." substr(f,5)))*3.141592653589793/648000;if(neg)r=-r;printf "%s------%.13g\n",$1,r}'

compare "1,000,000 packed angles to radians ($(stat -c %s "$angles") bytes)" 12 \
    -- "$converter" "$angles" -- mawk "$awk_program" "$angles"

# The converter streams: its memory must not grow with the input.
angles10=${angles%.txt}-10m.txt
[ -f "$angles10" ] || for _ in 1 2 3 4 5 6 7 8 9 10; do cat "$angles"; done > "$angles10"
if [ -x /usr/bin/time ]; then
    for input in "$angles" "$angles10"; do
        peak_kb=$(/usr/bin/time -f %M "$converter" "$input" 2>&1 >/dev/null | tail -n 1)
        echo "peak RSS:       $peak_kb KiB on $(wc -l < "$input") lines (limit 16384)"
    done
else
    echo "peak RSS:       /usr/bin/time is not installed"
fi

# An endless pipe: the first results must come before the input ends.
first=$(timeout 10 sh -c "yes 12.3030 | '$converter' 2>/dev/null | head -3" | wc -l)
echo "yes | head -3:  $first lines (want 3)"
