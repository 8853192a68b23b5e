# Shared by the scripts: package installation and the project's paths. Source it, do not run it.

BRELION_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BRELION_ROOT

# The Debian packages every build needs.
BRELION_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
    fonts-dejavu-core)
# The PDF tools the teacher window's tests read the exports with.
BRELION_BUILD_PACKAGES+=(poppler-utils)

# What the packaging test needs to build the Debian package and check it.
BRELION_PACKAGING_PACKAGES=(dpkg-dev file desktop-file-utils appstream lintian e2fsprogs util-linux)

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

# The sanitizer build: AddressSanitizer and UndefinedBehaviorSanitizer, stopping at the first
# report so that a test with any finding fails.
BRELION_SANITIZE_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"

# Tests that build and run their own tree without the sanitizers (a ctest -E pattern).
BRELION_UNSANITIZED_TESTS='^packaging$'

# sanitizer_environment: the options under which the sanitized programs run.
sanitizer_environment() {
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
    export LSAN_OPTIONS="suppressions=$BRELION_ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}

# The libFuzzer targets that scripts/fuzz runs.
BRELION_FUZZ_TARGETS=(fuzz_keyfile fuzz_variant fuzz_journalline fuzz_picture)
