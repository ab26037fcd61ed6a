# What the cross-target checks share besides the package installer
# (packages.sh); sourced, not run.

# The 64-bit wine loader, wherever the installed wine puts it.
wine_program() {
    if command -v wine64 >/dev/null; then
        echo wine64
    elif [[ -x /usr/lib/wine/wine64 ]]; then
        echo /usr/lib/wine/wine64
    else
        echo wine
    fi
}
