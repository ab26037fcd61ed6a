#!/usr/bin/env bash
# Times the converter's other directions against the awk programs a user
# would write instead, side by side in one run:
#   - radians back to packed angles (--from rad --to dms) on 1,000,000
#     lines, against awk printing the packed form of $1*180/3.1415926535;
#   - a field book's CSV of 1,000,000 lines (point, target, horizontal and
#     vertical angle, distance), its angles converted in place
#     (--field 3,4 -d ,), against the same work in awk -F,.
# Also shows the converter's peak memory on both.
#
#   bench/directions_vs_awk.sh [BUILD_DIR]      (default: build, a Release build)
#
# The inputs are made once, deterministically, in BUILD_DIR/bench/: the
# radians are the converter's own of the angle file of convert_vs_awk.sh.
# Every program writes to /dev/null; each is run RUNS times (default 5),
# alternating, and the medians are compared.
set -euo pipefail

# build, converter, angles (made once); compare
. "$(dirname "$0")/awk_comparison.sh"
radians=$build/bench/radians-1m.txt
field_book=$build/bench/field-book-1m.csv
[ -f "$radians" ] || "$converter" --values --line-end lf -o "$radians" "$angles"

# Each line of the angle file twice, as the two angles of a record, with
# the points and targets named as a total station names them (some in
# quotes) and a distance; CR LF as exported on the desktop.
if [ ! -f "$field_book" ]; then
    mawk 'BEGIN { ORS = "\r\n"; print "point,target,hz,v,distance" }
          { sub(/\r$/, ""); if (NR % 2) { hz = $1; next }
            n = NR / 2
            printf "%s,T%d,%s,%s,%d.%03d\r\n", (n % 3 ? "P" n : "\"P " n "\""), n % 97, hz, $1,
                   n % 1500, n % 1000 }' "$angles" "$angles" > "$field_book.part"
    mv "$field_book.part" "$field_book"
fi

# Radians to degrees, then to whole hundredths of a second, rounded, and
# split: the packed form with two decimals of seconds, beside the line.
rad_to_dms='{x=$1*180/3.1415926535;s="";if(x<0){s="-";x=-x};t=int(x*360000+0.5);d=int(t/360000);t-=d*360000;m=int(t/6000);t-=m*6000;printf "%s------%s%d.%02d%04d\r\n",$1,s,d,m,t}'
# The packed-to-radians arithmetic of convert_vs_awk.sh on fields 3 and 4.
fields_to_rad='function rad(s,  neg,i,d,f,r){neg=(substr(s,1,1)=="-");if(neg)s=substr(s,2);i=index(s,".");if(i){d=substr(s,1,i-1);f=substr(s,i+1)}else{d=s;f=""};f=f "0000";r=((d*60+substr(f,1,2))*60+(substr(f,3,2) "." substr(f,5)))*3.141592653589793/648000;return sprintf("%.13g",neg?-r:r)} NR>1{$3=rad($3);$4=rad($4)} {print}'

compare "radians to packed angles, 1,000,000 lines ($(stat -c %s "$radians") bytes)" 8 \
    -- "$converter" --from rad --to dms "$radians" -- mawk "$rad_to_dms" "$radians"
compare "a CSV's fields 3 and 4, 1,000,000 lines ($(stat -c %s "$field_book") bytes)" 5 \
    -- "$converter" --field 3,4 -d , --header "$field_book" \
    -- mawk -F, -v OFS=, "$fields_to_rad" "$field_book"

if [ -x /usr/bin/time ]; then
    peak_kb=$(/usr/bin/time -f %M "$converter" --from rad --to dms "$radians" 2>&1 >/dev/null |
        tail -n 1)
    echo "peak RSS, radians to packed: $peak_kb KiB"
    peak_kb=$(/usr/bin/time -f %M "$converter" --field 3,4 -d , --header "$field_book" 2>&1 \
        >/dev/null | tail -n 1)
    echo "peak RSS, CSV fields:        $peak_kb KiB"
fi
