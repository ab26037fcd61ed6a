# What the cross-target checks share; sourced, not run.

# Installs the Debian packages named, where missing. Another process may hold
# the dpkg lock for a while: the install is retried until it is free.
install_missing_packages() {
    local missing=() package attempt
    for package in "$@"; do
        dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
    done
    ((${#missing[@]} == 0)) && return 0
    echo "installing ${missing[*]}"
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        if apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
            return 0
        fi
        echo "apt-get failed (attempt $attempt), retrying in 30 s" >&2
        sleep 30
    done
    return 1
}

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
