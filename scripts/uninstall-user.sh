#!/usr/bin/env bash
# Removes what scripts/install-user.sh installed into DIR (default ~/Velmora)
# and its menu entry and icons, as listed in DIR/.velmora-installed-files.
# The results file Velmora结果.txt, and anything else the user put into DIR,
# is never removed: DIR itself goes only when nothing is left in it.
#
#   bash scripts/uninstall-user.sh [DIR]
set -euo pipefail

dir=${1:-$HOME/Velmora}
# The spelling that install-user.sh recorded in the menu entry.
[ -d "$dir" ] && dir=$(cd -- "$dir" && pwd)
list=$dir/.velmora-installed-files

if [ ! -f "$list" ]; then
    # Without the list there is no telling which files are ours.
    echo "uninstall-user.sh: $dir holds no Velmora installed by scripts/install-user.sh" \
        "(no $list)" >&2
    exit 1
fi

# The menu entry and icons are shared by every per-user install. When the
# entry now starts the velmora of another folder (installed there later), it
# and the icons belong to that install and stay.
keep_menu=0
while IFS= read -r file; do
    case $file in */applications/velmora.desktop)
        if [ -f "$file" ] && ! grep -qxF "TryExec=${dir//\\/\\\\}/velmora" "$file"; then
            keep_menu=1
        fi ;;
    esac
done <"$list"

while IFS= read -r file; do
    case $file in
        "") continue ;;
        */applications/velmora.desktop | */icons/hicolor/*/apps/velmora.*)
            [ "$keep_menu" = 1 ] && continue ;;
    esac
    # Files only: a directory named in a damaged list is never removed.
    if [ -f "$file" ] || [ -L "$file" ]; then
        rm -f -- "$file"
    fi
done <"$list"
rm -f -- "$list"

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
# As in install-user.sh: only caches already in use are refreshed.
if [ -f "$data_home/applications/mimeinfo.cache" ] && command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$data_home/applications" || true
fi
if [ -f "$data_home/icons/hicolor/icon-theme.cache" ] && command -v gtk-update-icon-cache >/dev/null; then
    gtk-update-icon-cache -q -t -f "$data_home/icons/hicolor" || true
fi

if rmdir -- "$dir" 2>/dev/null; then
    echo "Removed Velmora and its folder $dir."
else
    echo "Removed Velmora. $dir is kept: it still holds files that Velmora did not install" \
        "(such as your results, Velmora结果.txt):"
    ls -A -- "$dir"
fi
if [ "$keep_menu" = 1 ]; then
    echo "The menu entry starts the Velmora of another folder, so it and the icons were kept."
fi
