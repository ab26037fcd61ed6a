#!/usr/bin/env bash
# Removes what scripts/install-user.sh installed into DIR (default ~/Velmora)
# and beside it (the links in ~/.local/bin, the manual pages, the menu entry
# and the icons), as listed in DIR/.velmora-installed-files, and then each
# folder the install made that is left empty. The results file
# Velmora结果.txt, and anything else the user put into DIR, is never
# removed: DIR stays as long as it holds them.
#
#   bash scripts/uninstall-user.sh [DIR]
set -euo pipefail

dir=${1:-$HOME/Velmora}
# The spelling that install-user.sh recorded in the menu entry and the links.
[ -d "$dir" ] && dir=$(cd -- "$dir" && pwd)
list=$dir/.velmora-installed-files

if [ ! -f "$list" ]; then
    # Without the list there is no telling which files are ours.
    echo "uninstall-user.sh: $dir holds no Velmora installed by scripts/install-user.sh" \
        "(no $list)" >&2
    exit 1
fi

# The links, manual pages, menu entry and icons are shared by every per-user
# install. When the entry now starts the velmora of another folder
# (installed there later), they belong to that install and stay.
shared() {
    case $1 in
        */applications/velmora.desktop | */icons/hicolor/*/apps/velmora.* | \
            */bin/velmora | */bin/velmora-convert | */man/man1/velmora*.1.gz) return 0 ;;
    esac
    return 1
}
keep_shared=0
while IFS= read -r line; do
    case $line in */applications/velmora.desktop)
        entry=${line#file }
        if [ -f "$entry" ] && ! grep -qxF "TryExec=${dir//\\/\\\\}/velmora" "$entry"; then
            keep_shared=1
        fi ;;
    esac
done <"$list"

# Lists of earlier versions name files alone, one path a line, and no
# folders; those versions always made DIR.
folders=()
while IFS= read -r line; do
    case $line in
        "folder "*) folders+=("${line#folder }"); continue ;;
        "file "*) file=${line#file } ;;
        /*) file=$line folders+=("$dir") ;;
        *) continue ;;
    esac
    if shared "$file" && [ "$keep_shared" = 1 ]; then
        continue
    fi
    # Files and links only: a directory named in a damaged list is never
    # removed here.
    if [ -L "$file" ] || [ -f "$file" ]; then
        rm -f -- "$file"
    fi
done <"$list"
rm -f -- "$list"

# The folders the install made, deepest first, each only when it is empty.
if [ ${#folders[@]} -gt 0 ]; then
    while IFS= read -r folder; do
        rmdir -- "$folder" 2>/dev/null || true
    done < <(printf '%s\n' "${folders[@]}" | LC_ALL=C sort -ru)
fi

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
# As in install-user.sh: only caches already in use are refreshed.
if [ -f "$data_home/applications/mimeinfo.cache" ] && command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$data_home/applications" || true
fi
if [ -f "$data_home/icons/hicolor/icon-theme.cache" ] && command -v gtk-update-icon-cache >/dev/null; then
    gtk-update-icon-cache -q -t -f "$data_home/icons/hicolor" || true
fi

if [ ! -e "$dir" ]; then
    echo "Removed Velmora and its folder $dir."
elif [ -z "$(ls -A -- "$dir")" ]; then
    echo "Removed Velmora; $dir was there before it, and is kept."
else
    echo "Removed Velmora. $dir is kept: it holds files that Velmora did not install" \
        "(such as your results, Velmora结果.txt):"
    ls -A -- "$dir"
fi
if [ "$keep_shared" = 1 ]; then
    echo "The menu entry starts the Velmora of another folder, so it, the icons, the links" \
        "and the manual pages were kept."
fi
