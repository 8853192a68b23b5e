# Shared by the scripts: package installation and the project's paths. Source it, do not run it.

BRELION_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BRELION_ROOT

# The Debian packages every build needs.
BRELION_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
    fonts-dejavu-core)
# The teacher's window: its chart, and the PDF tools its tests read the exports with.
BRELION_BUILD_PACKAGES+=(qt6-charts-dev poppler-utils)

# What the packaging test needs to build the Debian package and check it.
BRELION_PACKAGING_PACKAGES=(dpkg-dev file desktop-file-utils appstream lintian)

# ensure_packages PKG...: installs with apt-get whatever of PKG is not installed yet.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    if [ -z "${BRELION_APT_UPDATED:-}" ]; then
        "${sudo[@]}" apt-get update -qq || return 1
        export BRELION_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null || return 1
}

# configure_build DIR [cmake options...]: configures (or reconfigures) DIR with Ninja.
configure_build() {
    local dir="$1"
    shift
    cmake -S "$BRELION_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}

jobs_count() {
    nproc 2>/dev/null || echo 2
}
