#!/usr/bin/env bash
# Installs Velmora for the current user: the portable folder DIR (default
# ~/Velmora) with velmora, velmora-convert and help.html, where the window
# also saves its results; links to both programs in ~/.local/bin, so a shell
# finds them; their manual pages under ~/.local/share/man, where man finds
# them for ~/.local/bin; and a menu entry and icons under the user's XDG
# data folder.
#
#   bash scripts/install-user.sh [DIR]
#
# Builds first when VELMORA_BUILD_DIR (default: build) has not been
# configured yet; otherwise brings the programs and manual pages up to date.
# Installing again into the same DIR updates it. Every file installed, and
# every folder the install had to make, is listed in
# DIR/.velmora-installed-files, which scripts/uninstall-user.sh reads to
# remove exactly those.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-build}
case $build in /*) ;; *) build=$source_dir/$build ;; esac
dir=${1:-$HOME/Velmora}
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
# man looks for the pages of the programs in a folder on PATH in the folder's
# ../share/man, so these two go together.
bin=$HOME/.local/bin
man_pages=$HOME/.local/share/man

fail() {
    echo "install-user.sh: $*" >&2
    exit 1
}

# The menu entry and the list are made of lines and name DIR by its absolute
# path.
case $dir in *$'\n'*) fail "the folder name must not contain a line break" ;; esac

if [ ! -f "$build/CMakeCache.txt" ]; then
    . "$source_dir/scripts/packages.sh"
    ensure_packages cmake make g++ qt6-base-dev
    cmake -S "$source_dir" -B "$build" -DVELMORA_TESTS=OFF
fi
if grep -q '^VELMORA_UI:BOOL=OFF' "$build/CMakeCache.txt"; then
    fail "$build was configured without the window program (VELMORA_UI=OFF)"
fi
cmake --build "$build" -j"$(nproc)" --target velmora velmora-convert velmora_compressed_docs

new_list=$(mktemp)
record=$(mktemp)
trap 'rm -f "$new_list" "$record"' EXIT

# Makes a folder and its missing parents, listing each one made.
make_folder() {
    local folder=$1 missing=()
    while [ ! -d "$folder" ]; do
        missing+=("$folder")
        folder=$(dirname -- "$folder")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    mkdir -p -- "${missing[0]}"
    printf 'folder %s\n' "${missing[@]}" >>"$new_list"
}

# Copies a file into a folder, listing it.
install_file() {
    make_folder "$2"
    cp -- "$1" "$2/"
    echo "file $2/$(basename -- "$1")" >>"$new_list"
}

# One spelling of the folder (absolute, no "." or trailing "/", links kept as
# named), so that the uninstall recognises the menu entry and the links as
# this install's.
dir=$(realpath -ms -- "$dir")
# DIR itself is made by cmake, which lists it in its record when it was
# missing; stripped like the files of the packages.
VELMORA_INSTALL_RECORD=$record cmake --install "$build" --prefix "$dir" --component portable \
    --strip
# cmake names the files of the component as DIR/./NAME, their destination
# being ".".
sed 's|/\./|/|' "$record" >>"$new_list"
if [ ! -x "$dir/velmora" ] || [ ! -f "$dir/help.html" ]; then
    # A build tree whose top-level CMakeLists.txt does not add desktop/.
    fail "the install put no velmora and help.html into $dir"
fi
list=$dir/.velmora-installed-files

# The links; one that is not a link (a program of another name's) stays.
make_folder "$bin"
for program in velmora velmora-convert; do
    if [ -e "$bin/$program" ] && [ ! -L "$bin/$program" ]; then
        fail "$bin/$program exists and is not a link: remove it or install elsewhere"
    fi
    ln -sfn -- "$dir/$program" "$bin/$program"
    echo "file $bin/$program" >>"$new_list"
done

for page in velmora.1.gz velmora-convert.1.gz; do
    install_file "$build/desktop/man/$page" "$man_pages/man1"
done

applications=$data_home/applications
icons=$data_home/icons/hicolor
make_folder "$applications"
cmake -DVELMORA_PROGRAM="$dir/velmora" -DVELMORA_ENTRY="$applications/velmora.desktop" \
    -P "$source_dir/desktop/desktop-entry.cmake"
echo "file $applications/velmora.desktop" >>"$new_list"
for icon in "$source_dir"/desktop/icons/hicolor/*/apps/velmora.*; do
    size=$(basename "$(dirname "$(dirname "$icon")")")
    install_file "$icon" "$icons/$size/apps"
done

# What an earlier install listed stays listed, so that uninstalling also
# removes what an older version installed and this one no longer does (its
# lists named files alone, one path a line).
if [ -f "$list" ]; then
    sed 's|^/|file /|' "$list" >>"$new_list"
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
echo "Programs: $bin/velmora and $bin/velmora-convert; manual pages: man velmora, man velmora-convert."
echo "Menu entry: $applications/velmora.desktop"
case ":$PATH:" in
    *":$bin:"*) ;;
    *)
        echo
        echo "$bin is not on your PATH, so a shell does not find velmora-convert yet."
        if grep -qs '\.local/bin' "$HOME/.profile"; then
            echo "Your ~/.profile adds it when you next log in; until then, run:"
        else
            echo "Add this line to your ~/.profile (and run it now):"
        fi
        echo "  export PATH=\"\$HOME/.local/bin:\$PATH\""
        ;;
esac
