#!/usr/bin/env bash
# Installs Velmora for the current user: the portable folder DIR (default
# ~/Velmora) with velmora, velmora-convert and help.html, and a menu entry
# and icons under the user's XDG data folder. Velmora saves its results file
# beside its executable, so it must live in a folder the user can write to.
#
#   bash scripts/install-user.sh [DIR]
#
# Builds first when VELMORA_BUILD_DIR (default: build) has not been
# configured yet; otherwise brings velmora and velmora-convert up to date.
# Installing again into the same DIR updates it. Every file installed is
# listed in DIR/.velmora-installed-files, which scripts/uninstall-user.sh
# reads to remove exactly those.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-build}
case $build in /*) ;; *) build=$source_dir/$build ;; esac
dir=${1:-$HOME/Velmora}
data_home=${XDG_DATA_HOME:-$HOME/.local/share}

fail() {
    echo "install-user.sh: $*" >&2
    exit 1
}

# The menu entry is made of lines and names DIR by its absolute path.
case $dir in *$'\n'*) fail "the folder name must not contain a line break" ;; esac

if [ ! -f "$build/CMakeCache.txt" ]; then
    . "$source_dir/scripts/packages.sh"
    ensure_packages cmake make g++ qt6-base-dev
    cmake -S "$source_dir" -B "$build" -DVELMORA_TESTS=OFF
fi
if grep -q '^VELMORA_UI:BOOL=OFF' "$build/CMakeCache.txt"; then
    fail "$build was configured without the window program (VELMORA_UI=OFF)"
fi
cmake --build "$build" -j"$(nproc)" --target velmora velmora-convert

mkdir -p -- "$dir"
# One spelling of the folder (absolute, no "." or trailing "/"), so that the
# uninstall recognises the menu entry as this install's.
dir=$(cd -- "$dir" && pwd)
list=$dir/.velmora-installed-files
new_list=$(mktemp)
trap 'rm -f "$new_list"' EXIT

cmake --install "$build" --prefix "$dir" --component portable
# cmake names every file it installed of the component here (as DIR/./NAME,
# the component's destination being ".").
sed 's|/\./|/|' "$build/install_manifest_portable.txt" >"$new_list"
echo >>"$new_list"
if [ ! -x "$dir/velmora" ] || [ ! -f "$dir/help.html" ]; then
    # A build tree whose top-level CMakeLists.txt does not add desktop/.
    fail "the install put no velmora and help.html into $dir"
fi

applications=$data_home/applications
icons=$data_home/icons/hicolor
mkdir -p "$applications"
cmake -DVELMORA_PROGRAM="$dir/velmora" -DVELMORA_ENTRY="$applications/velmora.desktop" \
    -P "$source_dir/desktop/desktop-entry.cmake"
echo "$applications/velmora.desktop" >>"$new_list"
for icon in "$source_dir"/desktop/icons/hicolor/*/apps/velmora.*; do
    size=$(basename "$(dirname "$(dirname "$icon")")")
    mkdir -p "$icons/$size/apps"
    cp "$icon" "$icons/$size/apps/"
    echo "$icons/$size/apps/$(basename "$icon")" >>"$new_list"
done

# Files that an earlier install listed stay listed, so that uninstalling
# also removes what an older version installed and this one no longer does.
if [ -f "$list" ]; then
    cat "$list" >>"$new_list"
fi
grep -v '^$' "$new_list" | sort -u >"$list"

# Menus notice a new entry on their own; the caches are only refreshed where
# they are in use. One that did not exist before is not created: desktops
# would then trust it and miss the icons (or file types) other programs add
# later without refreshing it.
if [ -f "$applications/mimeinfo.cache" ] && command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$applications" || true
fi
if [ -f "$icons/icon-theme.cache" ] && command -v gtk-update-icon-cache >/dev/null; then
    gtk-update-icon-cache -q -t -f "$icons" || true
fi

echo "Velmora is installed in $dir; it saves its results there as Velmora结果.txt."
echo "Menu entry: $applications/velmora.desktop"
