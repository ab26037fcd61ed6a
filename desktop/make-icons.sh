#!/usr/bin/env bash
# Regenerates the committed PNG icons from the scalable one. The PNGs are
# committed so that neither a build nor an install needs an SVG renderer;
# run this after changing icons/hicolor/scalable/apps/velmora.svg (and keep
# that file in step with ui/program_icon.cpp, which paints the same picture
# at run time). Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/icons/hicolor"

if ! command -v rsvg-convert >/dev/null; then
    echo "make-icons.sh: rsvg-convert not found: apt-get install librsvg2-bin" >&2
    exit 1
fi
# The sizes desktops look for in the hicolor theme, from panels (16, 22, 24)
# to application launchers (256).
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "${size}x${size}/apps/velmora.png" scalable/apps/velmora.svg
done
