# The one package installer of the project's scripts; sourced, not run.
# ensure_packages installs the Debian packages a command needs, when they
# are missing: as root it runs apt-get, otherwise it prints the apt-get line
# and stops.

missing_packages() {
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            printf '%s ' "$pkg"
    done
}

# Runs apt-get with the arguments. Another apt-get or dpkg (a second build on
# the machine, an unattended upgrade) may hold the package lock for minutes:
# apt-get waits for it a while itself, and is started again while the lock
# is what failed it. Any other failure ends the attempts at once.
apt_get_waiting_for_lock() {
    local attempt log status
    log=$(mktemp)
    for attempt in $(seq 1 20); do
        status=0
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=60 "$@" >"$log" 2>&1 ||
            status=$?
        if [ "$status" -eq 0 ]; then
            cat "$log"
            rm -f "$log"
            return 0
        fi
        grep -qi 'lock' "$log" || break
        echo "apt-get: the package lock is held by another process (attempt $attempt); waiting" >&2
        sleep 15
    done
    cat "$log" >&2
    rm -f "$log"
    return 1
}

ensure_packages() {
    local missing
    missing=$(missing_packages "$@")
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Install them with:" >&2
        echo "  sudo apt-get install -y $missing" >&2
        exit 1
    fi
    echo "Installing: $missing"
    apt_get_waiting_for_lock update -qq
    # shellcheck disable=SC2086  # the list is meant to split into words
    apt_get_waiting_for_lock install -y -qq --no-install-recommends $missing
}
