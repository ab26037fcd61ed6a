#!/usr/bin/env bash
# Runs the window tests (ctest label "window") of a build with HOME an empty
# folder that nobody may write, no XDG folder set and TMPDIR a fresh folder,
# as on a machine whose user never ran the program, and fails when anything
# appears in HOME: the tests and the programs they start (the window
# manager, the X server) must keep what they write in the build folder and
# in TMPDIR. Root may write the folder all the same, which is why its
# contents are looked at afterwards.
#
#   home_untouched.sh BUILD_DIR
set -euo pipefail

build=$1
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
home=$tmp/home
mkdir "$home" "$tmp/tmp"
chmod 555 "$home"

status=0
env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
    -u XDG_RUNTIME_DIR HOME="$home" TMPDIR="$tmp/tmp" \
    ctest --test-dir "$build" -L window --output-on-failure --no-tests=error -j2 || status=$?

written=$(cd "$home" && find . -mindepth 1 | LC_ALL=C sort)
if [ -n "$written" ]; then
    echo "FAIL: the window tests wrote into HOME:" >&2
    echo "$written" >&2
    exit 1
fi
[ "$status" -eq 0 ] || { echo "FAIL: the window tests failed (ctest exit $status)" >&2; exit 1; }
echo "The window tests passed and left HOME as it was (empty)."
