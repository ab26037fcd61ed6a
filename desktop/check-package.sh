#!/usr/bin/env bash
# Tries the Debian package on this machine as a new user of it would: builds
# it with cpack, runs lintian on it, installs it with apt-get, saves a batch
# as an ordinary user (nobody, with a home folder of its own) and as root,
# removes it with apt-get, and lists what is left behind. Every step prints
# what it found; any lintian error or warning, any warning of the removal,
# and anything left behind fail the check.
#
#   check-package.sh BUILD_DIR SOURCE_DIR SAVE_PROGRAM
#
# SAVE_PROGRAM is tests/desktop/save_as_user. Needs root (dpkg); skipped
# (exit 77) without it, or when a velmora package is installed already and
# is not one this check left behind. The package is purged again however the
# check ends, short of SIGKILL; a check killed outright leaves a mark in the
# build folder, and the next run purges what it installed.
set -euo pipefail

build=$1
source_dir=$2
save_program=$3
expected_radians=2.160174089302
results_name=Velmora结果.txt
# An ordinary user who owns nothing on the system.
user=65534
mark=$build/desktop/package-check-installed

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing a package needs root"
    exit 77
fi
missing=()
for tool in apt-get:apt dpkg:dpkg lintian:lintian setpriv:util-linux cpack:cmake \
    desktop-file-validate:desktop-file-utils man:man-db; do
    command -v "${tool%%:*}" >/dev/null || missing+=("${tool%%:*} (Debian package ${tool#*:})")
done
if [ ${#missing[@]} -gt 0 ]; then
    printf 'check-package.sh: missing tool: %s\n' "${missing[@]}" >&2
    exit 1
fi
. "$source_dir/scripts/packages.sh"

installed() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' velmora 2>/dev/null)" = installed ]
}
if [ -f "$mark" ] && installed; then
    echo "Purging the package that an interrupted run of this check installed."
    dpkg --purge velmora
fi
rm -f "$mark"
if installed; then
    echo "SKIP: a velmora package is installed on this machine; this check does not replace it"
    exit 77
fi

# A folder the ordinary user can reach, for what it runs and reads; TMPDIR
# unless that is closed to others.
tmp=$(mktemp -d)
chmod 755 "$tmp"
if ! setpriv --reuid="$user" --regid="$user" --clear-groups test -x "$tmp"; then
    rmdir "$tmp"
    tmp=$(mktemp -d -p /tmp)
    chmod 755 "$tmp"
fi
# Puts the machine back: the package purged, and whatever a failed check
# left in its place (a results file in its folder, say) removed with it;
# only paths of the package that were not there before the check.
cleanup() {
    if [ -f "$mark" ]; then
        dpkg --purge velmora >/dev/null 2>&1 || true
        rm -f "$mark"
    fi
    if [ -f "$tmp/there-before" ]; then
        if ! grep -qxF /usr/lib/velmora "$tmp/there-before"; then
            rm -f "/usr/lib/velmora/$results_name"
        fi
        # Deepest first; a folder only when empty, a file only when it was
        # not there before.
        LC_ALL=C sort -r "$tmp/package-paths" | while IFS= read -r path; do
            grep -qxF -- "$path" "$tmp/there-before" && continue
            if [ -d "$path" ] && [ ! -L "$path" ]; then
                rmdir -- "$path" 2>/dev/null || true
            else
                rm -f -- "$path"
            fi
        done
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Runs a command as the ordinary user, with an environment of its own.
as_user() {
    setpriv --reuid="$user" --regid="$user" --clear-groups env -i PATH=/usr/bin:/bin \
        LANG=C.UTF-8 "$@"
}

echo "== the package"
mkdir "$tmp/packages"
(cd "$tmp" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/packages" >/dev/null)
deb=$(find "$tmp/packages" -maxdepth 1 -name 'velmora_*.deb')
[ -n "$deb" ] || { fail "cpack -G DEB made no velmora_*.deb"; exit 1; }
chmod 644 "$deb"
dpkg-deb --field "$deb" Package Version Maintainer Depends Recommends
dpkg-deb --field "$deb" Description | sed 's/^/  /'

echo "== lintian $(basename "$deb")"
# As an ordinary user, as lintian asks.
mkdir -m 777 "$tmp/lintian"
status=0
report=$(as_user HOME="$tmp/lintian" TMPDIR="$tmp/lintian" lintian --fail-on error,warning \
    "$deb" 2>&1) || status=$?
echo "${report:-(no error, no warning)}"
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings (exit $status)"
grep -q '^[EW]: ' <<<"$report" && fail "lintian reports errors or warnings"

# Which of the package's paths exist before it comes: those are not its to
# take away.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^$' |
    LC_ALL=C sort >"$tmp/package-paths"
while IFS= read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
done <"$tmp/package-paths" >"$tmp/there-before.part"
# Complete or absent: the clean-up takes away what is not listed here.
mv "$tmp/there-before.part" "$tmp/there-before"

echo "== apt-get install $(basename "$deb")"
touch "$mark"
apt_get_waiting_for_lock install -y --no-install-recommends "$deb" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log"; fail "apt-get install failed"; exit 1; }
installed || { fail "the package is not installed after apt-get install"; exit 1; }
got=$(/usr/bin/velmora-convert -a 123.456789) || fail "velmora-convert -a failed"
[ "${got:-}" = "$expected_radians" ] || fail "velmora-convert -a 123.456789 printed '${got:-}'"
/usr/bin/velmora --version >/dev/null || fail "velmora --version failed"
for page in velmora velmora-convert; do
    [ "$(man -w "$page" 2>/dev/null)" = "/usr/share/man/man1/$page.1.gz" ] ||
        fail "man does not find $page(1) in /usr/share/man"
done
messages=$(desktop-file-validate /usr/share/applications/velmora.desktop 2>&1) || true
[ -z "$messages" ] || fail "desktop-file-validate: $messages"

# A save as the window does it, with the program's folder that of the
# package. HOME holds a documents folder named in user-dirs.dirs when
# DOCUMENTS is given.
save_as() {
    local who=$1 home=$2 expected=$3
    echo "-- a save as $who, HOME=$home"
    mkdir -p "$home/tmp"
    [ "$who" = root ] || chown -R "$user:$user" "$home"
    local run=(env -i PATH=/usr/bin:/bin LANG=C.UTF-8)
    [ "$who" = root ] || run=(setpriv --reuid="$user" --regid="$user" --clear-groups "${run[@]}")
    if ! "${run[@]}" HOME="$home" TMPDIR="$home/tmp" QT_QPA_PLATFORM=offscreen \
        VELMORA_PROGRAM_FOLDER=/usr/lib/velmora VELMORA_BATCH_FILE="$tmp/angles.txt" \
        VELMORA_EXPECTED_RESULTS="$expected" "$tmp/bin/save_as_user" >"$tmp/save.log" 2>&1; then
        cat "$tmp/save.log"
        fail "the save as $who did not report \"保存成功！\" and $expected"
        return
    fi
    echo "saved: $expected"
    "${run[@]}" /usr/bin/velmora-convert "$tmp/angles.txt" >"$tmp/converted"
    cmp -s "$tmp/converted" "$expected" ||
        fail "the results file of $who differs from what velmora-convert writes"
}
# Where every user can reach them (the build folder may be the owner's alone).
mkdir -m 755 "$tmp/bin"
cp "$save_program" "$tmp/bin/save_as_user"
cp "$source_dir/examples/angles.txt" "$tmp/angles.txt"
chmod 644 "$tmp/angles.txt"
save_as nobody "$tmp/nobody" "$tmp/nobody/Velmora/$results_name"
# Root may write the package's folder, but nothing belongs there that the
# package did not bring; with a documents folder of its own.
mkdir -p "$tmp/root/.config" "$tmp/root/文档"
echo 'XDG_DOCUMENTS_DIR="$HOME/文档"' >"$tmp/root/.config/user-dirs.dirs"
save_as root "$tmp/root" "$tmp/root/文档/Velmora/$results_name"
listing=$(ls -A /usr/lib/velmora)
[ "$listing" = $'help.html\nvelmora' ] ||
    fail "/usr/lib/velmora holds more than the package put there:"$'\n'"$listing"

echo "== apt-get remove velmora"
apt_get_waiting_for_lock remove -y velmora >"$tmp/remove.log" 2>&1 ||
    { cat "$tmp/remove.log"; fail "apt-get remove failed"; }
grep -iE 'warning|not empty' "$tmp/remove.log" && fail "the removal warned"
# With no configuration files, a removal leaves nothing for a purge.
status=$(dpkg-query -W -f='${db:Status-Status}' velmora 2>/dev/null || true)
case $status in
    "" | not-installed) rm -f "$mark" ;;
    *) fail "after apt-get remove the package is '$status'" ;;
esac

echo "== left behind"
while IFS= read -r path; do
    if { [ -e "$path" ] || [ -L "$path" ]; } && ! grep -qxF -- "$path" "$tmp/there-before"; then
        echo "$path"
        [ -d "$path" ] && find "$path" -mindepth 1
    fi
done <"$tmp/package-paths" >"$tmp/left"
if [ -s "$tmp/left" ]; then
    cat "$tmp/left"
    fail "the package left files or folders behind"
else
    echo "(nothing: every path of the package that was not there before is gone)"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "All package checks passed."
