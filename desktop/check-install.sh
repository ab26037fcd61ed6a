#!/usr/bin/env bash
# Installs a built tree in every layout, each into a temporary folder, and
# checks what a user or a desktop would find there:
#   - the system-wide layout, under a prefix whose name needs quoting in the
#     menu entry, and again staged with DESTDIR under /usr;
#   - the portable layout (cmake --install --component portable);
#   - the per-user install and uninstall of scripts/install-user.sh, in a
#     fresh home folder: the links on PATH, the manual pages, the menu
#     entry, and every file and folder listed before and after;
#   - the .tar.gz and .deb packages of cpack (desktop/check-package.sh
#     installs the .deb itself);
#   - the uninstall target, for the system-wide and the portable install.
# Installs no software itself: the tools it needs must be there already.
#
#   check-install.sh BUILD_DIR SOURCE_DIR WITH_WINDOW(1|0)
set -euo pipefail

build=$1
source_dir=$2
with_window=${3:-1}
expected_radians=2.160174089302
sizes=(16 22 24 32 48 64 128 256)

missing=()
for tool in cmake:cmake cpack:cmake desktop-file-validate:desktop-file-utils man:man-db \
    groff:groff-base python3:python3 dpkg-deb:dpkg ldd:libc-bin gzip:gzip readelf:binutils; do
    command -v "${tool%%:*}" >/dev/null || missing+=("${tool%%:*} (Debian package ${tool#*:})")
done
if [ ${#missing[@]} -gt 0 ]; then
    printf 'check-install.sh: missing tool: %s\n' "${missing[@]}" >&2
    exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The installs below are the check's own: each keeps its record for the
# uninstall target here, and the build folder keeps the record of a real
# install, which no step of the check may change.
export VELMORA_INSTALL_RECORD=$tmp/install-record.txt
build_record=$build/velmora-install-record.txt
build_record_before=$(cat "$build_record" 2>/dev/null || echo "(none)")
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The program that the Exec line of a menu entry starts, unquoted as desktops
# do: first the escapes of a string value, then the quoting of the command
# line, then %% for a literal %.
exec_program() {
    python3 - "$1" <<'EOF'
import sys
value = None
for line in open(sys.argv[1], encoding="utf-8"):
    if line.startswith("Exec="):
        value = line[len("Exec="):].rstrip("\n")
if value is None:
    sys.exit("no Exec line")
text, i = "", 0
while i < len(value):
    if value[i] == "\\" and i + 1 < len(value):
        text += {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(
            value[i + 1], value[i:i + 2])
        i += 2
    else:
        text += value[i]
        i += 1
if text.startswith('"'):
    program, i = "", 1
    while text[i] != '"':
        if text[i] == "\\":
            i += 1
        program += text[i]
        i += 1
else:
    program = text.split(" ")[0]
print(program.replace("%%", "%"))
EOF
}

# Width and height from a PNG's header, "WxH".
png_size() {
    python3 - "$1" <<'EOF'
import struct, sys
with open(sys.argv[1], "rb") as f:
    head = f.read(24)
if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
    sys.exit(sys.argv[1] + ": not a PNG")
print("%dx%d" % struct.unpack(">II", head[16:24]))
EOF
}

# The menu entry validates without a single message, starts an executable
# velmora that has help.html beside it (after links), and its icon is there
# in every size under ICONS (the hicolor folder).
check_entry() {
    local entry=$1 icons=$2 program real size
    [ -f "$entry" ] || { fail "no menu entry $entry"; return; }
    local messages
    messages=$(desktop-file-validate "$entry" 2>&1) || true
    [ -z "$messages" ] || fail "desktop-file-validate $entry: $messages"
    program=$(exec_program "$entry") || { fail "$entry: no usable Exec line"; return; }
    [ -x "$program" ] || fail "$entry: Exec names '$program', which is not an executable file"
    grep -qxF "Icon=velmora" "$entry" || fail "$entry: the icon is not velmora"
    real=$(readlink -f -- "$program")
    [ -f "$(dirname "$real")/help.html" ] || fail "$entry: no help.html beside $real"
    for size in "${sizes[@]}"; do
        local png=$icons/${size}x${size}/apps/velmora.png
        if [ ! -f "$png" ]; then
            fail "no icon $png"
        elif [ "$(png_size "$png")" != "${size}x${size}" ]; then
            fail "$png is $(png_size "$png") pixels"
        fi
    done
    [ -f "$icons/scalable/apps/velmora.svg" ] || fail "no scalable icon under $icons"
}

check_converter() {
    local converter=$1 got
    got=$("$converter" -a 123.456789) || { fail "$converter -a failed"; return; }
    [ "$got" = "$expected_radians" ] || fail "$converter -a 123.456789 printed '$got'"
}

# The window program finds its Qt libraries once installed.
check_libraries() {
    local unresolved
    unresolved=$(ldd "$1" | grep 'not found' || true)
    [ -z "$unresolved" ] || fail "$1 does not find: $unresolved"
}

# The exact set of files (and links) under a folder, one relative path a line.
files_under() {
    (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
}

# Everything under a folder, folders included: "d PATH", "f PATH", "l PATH".
everything_under() {
    (cd "$1" && find . -mindepth 1 -printf '%y %P\n' | LC_ALL=C sort)
}

echo "== system-wide layout"
# A name that needs quoting, escaping and %% in the Exec line.
prefix="$tmp/system wide \$1 100%"
VELMORA_INSTALL_RECORD=$tmp/record-system cmake --install "$build" --prefix "$prefix" >/dev/null
check_converter "$prefix/bin/velmora-convert"
# Each manual page, compressed, formats without a warning and names the
# version the program reports.
check_manual_page() {
    local page=$1 program=$2 warnings version
    if [ ! -f "$page" ]; then
        fail "no manual page $page"
        return
    fi
    gzip -t "$page" 2>/dev/null || fail "$page is not compressed with gzip"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) ||
        fail "man -l $page failed: $warnings"
    [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
    warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1) || fail "groff failed on $page"
    [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
    version=$("$program" --version | awk '{print $2}')
    zcat "$page" | grep -q "^\.TH .* \"Velmora $version\"" ||
        fail "$page does not name version $version"
}
check_manual_page "$prefix/share/man/man1/velmora-convert.1.gz" "$prefix/bin/velmora-convert"
if [ "$with_window" = 1 ]; then
    [ -L "$prefix/bin/velmora" ] || fail "bin/velmora is not a link to the program's folder"
    [ -f "$prefix/lib/velmora/help.html" ] || fail "no help.html beside lib/velmora/velmora"
    check_manual_page "$prefix/share/man/man1/velmora.1.gz" "$prefix/bin/velmora"
    check_libraries "$prefix/lib/velmora/velmora"
    check_entry "$prefix/share/applications/velmora.desktop" "$prefix/share/icons/hicolor"
    [ "$(readlink -f "$(exec_program "$prefix/share/applications/velmora.desktop")")" = \
        "$(readlink -f "$prefix/lib/velmora/velmora")" ] ||
        fail "the system-wide menu entry does not start lib/velmora/velmora"

    echo "== system-wide layout, staged"
    DESTDIR=$tmp/stage cmake --install "$build" --prefix /usr >/dev/null
    # The entry names the program where it will be, not where it is staged.
    grep -qxF "Exec=/usr/bin/velmora %F" "$tmp/stage/usr/share/applications/velmora.desktop" ||
        fail "staged entry: $(grep ^Exec= "$tmp/stage/usr/share/applications/velmora.desktop")"
    [ "$(ls -A "$tmp/stage")" = usr ] || fail "DESTDIR install wrote outside usr/"
else
    [ ! -e "$prefix/share/applications/velmora.desktop" ] ||
        fail "a menu entry was installed without the window program"
fi

echo "== portable layout"
VELMORA_INSTALL_RECORD=$tmp/record-portable \
    cmake --install "$build" --prefix "$tmp/portable" --component portable >/dev/null
portable_files=$'velmora-convert'
[ "$with_window" = 1 ] && portable_files=$'help.html\nvelmora\nvelmora-convert'
[ "$(files_under "$tmp/portable")" = "$portable_files" ] ||
    fail "the portable folder holds:"$'\n'"$(files_under "$tmp/portable")"
check_converter "$tmp/portable/velmora-convert"

if [ "$with_window" = 1 ]; then
    echo "== per-user install and uninstall, in a fresh home folder"
    # A home folder as a new account has it (or root's in a container, whose
    # ~/.profile does not put ~/.local/bin on PATH), and a folder name that
    # needs quoting everywhere.
    home=$tmp/home
    mkdir -p "$home"
    printf '# ~/.profile of a fresh account that adds nothing to PATH\n' >"$home/.profile"
    dir="$home/my \"Velmora\" \$HOME 100%"
    before=$(everything_under "$home")
    echo "before the install:"$'\n'"$before"
    in_fresh_home() {
        env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u MANPATH HOME="$home" \
            PATH=/usr/local/bin:/usr/bin:/bin VELMORA_BUILD_DIR="$build" "$@"
    }
    said=$(in_fresh_home bash "$source_dir/scripts/install-user.sh" "$dir" 2>&1) ||
        fail "install-user.sh failed: $said"
    grep -qF "$home/.local/bin is not on your PATH" <<<"$said" ||
        fail "install-user.sh did not say that ~/.local/bin is not on PATH"
    check_entry "$home/.local/share/applications/velmora.desktop" "$home/.local/share/icons/hicolor"
    [ "$(exec_program "$home/.local/share/applications/velmora.desktop")" = "$dir/velmora" ] ||
        fail "the per-user entry does not start $dir/velmora"
    check_libraries "$dir/velmora"
    for program in velmora velmora-convert; do
        # Stripped, as the packages' programs are.
        readelf -S "$dir/$program" | grep -q '\.symtab' && fail "$dir/$program is not stripped"
        [ "$(readlink "$home/.local/bin/$program")" = "$dir/$program" ] ||
            fail "~/.local/bin/$program is not a link to $dir/$program"
    done
    # With ~/.local/bin on PATH (as Debian's own ~/.profile puts it once the
    # folder exists), a shell finds the converter and man its manual pages,
    # right away.
    with_local_bin() {
        in_fresh_home env PATH="$home/.local/bin:/usr/local/bin:/usr/bin:/bin" bash -c "$1"
    }
    got=$(with_local_bin 'velmora-convert -a 123.456789') || fail "velmora-convert is not found on PATH"
    [ "${got:-}" = "$expected_radians" ] || fail "velmora-convert -a 123.456789 printed '${got:-}'"
    with_local_bin 'velmora-convert --help' >/dev/null || fail "velmora-convert --help failed"
    for page in velmora velmora-convert; do
        found=$(with_local_bin "man -w $page" 2>&1) || true
        [ "$found" = "$home/.local/share/man/man1/$page.1.gz" ] ||
            fail "man -w $page gives '$found'"
    done

    # The uninstall keeps the user's results, and so the folder; all else
    # is as before the install.
    printf '123.456789------2.160174089302\r\n' >"$dir/Velmora结果.txt"
    echo "after the install:"$'\n'"$(everything_under "$home")"
    in_fresh_home bash "$source_dir/scripts/uninstall-user.sh" "$dir" >/dev/null
    after=$(everything_under "$home")
    echo "after the uninstall:"$'\n'"$after"
    expected=$(printf '%s\n' "$before" "d ${dir#"$home/"}" "f ${dir#"$home/"}/Velmora结果.txt" |
        LC_ALL=C sort)
    [ "$after" = "$expected" ] || fail "after uninstalling, the home folder holds:"$'\n'"$after"
fi

echo "== packages"
record_system=$(cat "$tmp/record-system")
# cpack, which installs into a staging folder of its own, keeps its record
# there: not in the build folder, and not in the one set for installs.
(cd "$tmp" && VELMORA_INSTALL_RECORD=$tmp/record-system \
    cpack --config "$build/CPackConfig.cmake" -G TGZ -B "$tmp/packages" >/dev/null)
archive=$(find "$tmp/packages" -maxdepth 1 -name 'Velmora-*.tar.gz')
if [ -n "$archive" ]; then
    top=$(basename "$archive" .tar.gz)
    listed=$(tar -tzf "$archive" | grep -v '/$' | sed "s|^$top/||" | LC_ALL=C sort)
    [ "$listed" = "$portable_files" ] || fail "the archive holds:"$'\n'"$listed"
else
    fail "cpack -G TGZ made no Velmora-*.tar.gz"
fi
(cd "$tmp" && VELMORA_INSTALL_RECORD=$tmp/record-system \
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/packages" >/dev/null)
[ "$(cat "$tmp/record-system")" = "$record_system" ] || fail "cpack replaced the install record"
deb=$(find "$tmp/packages" -maxdepth 1 -name 'velmora_*.deb')
if [ -n "$deb" ]; then
    dpkg-deb -x "$deb" "$tmp/deb"
    [ -x "$tmp/deb/usr/bin/velmora-convert" ] || fail "the .deb has no usr/bin/velmora-convert"
    if [ "$with_window" = 1 ]; then
        [ "$(readlink "$tmp/deb/usr/bin/velmora")" = ../lib/velmora/velmora ] ||
            fail "the .deb's usr/bin/velmora is not a link to ../lib/velmora/velmora"
        [ -f "$tmp/deb/usr/lib/velmora/help.html" ] || fail "the .deb has no help.html"
        grep -qxF "Exec=/usr/bin/velmora %F" "$tmp/deb/usr/share/applications/velmora.desktop" ||
            fail "the .deb's menu entry does not start /usr/bin/velmora"
    fi
else
    fail "cpack -G DEB made no velmora_*.deb"
fi

echo "== the uninstall target"
# Each install is taken away by the uninstall target with its record, cpack
# runs in between notwithstanding: the prefix folders, made by the installs,
# go too.
for layout in system portable; do
    installed=$tmp/portable
    [ "$layout" = system ] && installed=$prefix
    echo "the $layout layout before the uninstall:"$'\n'"$(everything_under "$installed")"
    VELMORA_INSTALL_RECORD=$tmp/record-$layout cmake --build "$build" --target uninstall \
        >"$tmp/uninstall.log" 2>&1 || { cat "$tmp/uninstall.log"; fail "the uninstall target failed"; }
    if [ -e "$installed" ]; then
        fail "after the uninstall target, $installed holds:"$'\n'"$(everything_under "$installed")"
    else
        echo "after the uninstall: $installed is gone"
    fi
    [ ! -e "$tmp/record-$layout" ] || fail "the uninstall target kept its record"
done
[ "$(cat "$build_record" 2>/dev/null || echo "(none)")" = "$build_record_before" ] ||
    fail "the check changed the build folder's install record"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "All install checks passed."
