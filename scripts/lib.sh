# Shared by the scripts: package installation and the project's paths. Source it, do not run it.

BRELION_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BRELION_ROOT

# The Debian packages each command needs, found by running the commands on a new Debian 12.
# Every build of the trainer and the teacher's program; scripts/start needs no more.
BRELION_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
    fonts-dejavu-core)
# The windows' and the PDFs' font and Qt's own Russian texts, which the programs load at run
# time (the Windows build ships the font files).
BRELION_BUILD_PACKAGES+=(fonts-liberation2 qt6-translations-l10n)
# The record's seals: HMAC-SHA256 from nettle.
BRELION_BUILD_PACKAGES+=(nettle-dev)
# scripts/start on a Wayland desktop without X: Qt's Wayland platform plugin.
BRELION_WAYLAND_PACKAGES=(qt6-wayland)
# The tests on top of the build: the PDF tools that read the teacher's exports, the X server and
# the tool that a test reads a real title bar with, and what the packaging test builds the
# Debian package with and checks it with.
BRELION_TEST_PACKAGES=(poppler-utils xvfb x11-utils)
# The keyboard-only lesson: XTEST key events, a Russian keyboard, and a window manager for Alt+F4.
BRELION_TEST_PACKAGES+=(xdotool x11-xkb-utils xkb-data openbox)
# What a screen reader reads: the accessibility bus and its Python client, on a session bus.
BRELION_TEST_PACKAGES+=(at-spi2-core python3-pyatspi dbus)
# The format check's clang-format (see check_format below).
BRELION_TEST_PACKAGES+=(clang-format-14)
BRELION_PACKAGING_PACKAGES=(dpkg-dev file desktop-file-utils appstream lintian e2fsprogs util-linux)
# scripts/bench: its own virtual display, callgrind, and GNU time for the peak memory of the
# teacher's reader.
BRELION_BENCH_PACKAGES=(xvfb valgrind time)
# scripts/fuzz: libFuzzer comes with clang.
BRELION_FUZZ_PACKAGES=(clang libclang-rt-dev)
# scripts/test-windows: the POSIX-threads cross compiler, 64-bit Wine, Debian's Qt as the host
# tools of Qt for Windows and dpkg-dev for its source, Qt's Russian texts that the Windows
# programs ship, and the virtual display with the tools that drive and picture it.
BRELION_WINDOWS_PACKAGES=(cmake ninja-build qt6-base-dev qt6-base-dev-tools dpkg-dev
    g++-mingw-w64-x86-64-posix wine64 wine fonts-dejavu-core fonts-liberation2 qt6-translations-l10n
    xvfb xdotool xclip x11-utils x11-xkb-utils xkb-data imagemagick)
# The programs' icon, drawn from the SVG one at build time, and the check of their resources.
BRELION_WINDOWS_PACKAGES+=(librsvg2-bin icoutils)
# scripts/package-windows: wixl builds the Windows installer, msitools reads it back, the icon is
# drawn from the SVG one.
BRELION_MSI_PACKAGES=(wixl msitools librsvg2-bin icoutils)
# scripts/measure-qt5-i686, on top of the build and Windows packages: the 32-bit POSIX-threads
# cross compiler, dpkg-dev for Qt 5's source, make for its build (Qt 5.15 builds its own host
# tools), GNU time, and Python for reading the compile commands.
BRELION_QT5_MEASURE_PACKAGES=(g++-mingw-w64-i686-posix dpkg-dev make time python3)

# How long apt-get waits for another apt-get or dpkg that holds the package database or lists.
BRELION_APT_LOCK_SECONDS=600

# ensure_packages PKG...: installs with apt-get whatever of PKG is not installed yet, as root or
# through sudo. apt-get's own output goes to build/apt-get.log; when a package cannot be
# installed, this says so in one line and returns 1.
ensure_packages() {
    local -A seen=()
    local missing=() pkg
    for pkg in "$@"; do
        [ -n "${seen[$pkg]:-}" ] && continue
        seen[$pkg]=1
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local me
    me="$(basename "$0")"
    if ! command -v apt-get >/dev/null; then
        echo "$me: missing ${missing[*]}, and there is no apt-get to install them with" >&2
        return 1
    fi
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
        echo "$me: missing ${missing[*]}; install them as root (there is no sudo)" >&2
        return 1
    fi
    echo "Installing with apt-get: ${missing[*]}"
    mkdir -p "$BRELION_ROOT/build"
    local log="$BRELION_ROOT/build/apt-get.log"
    if [ -z "${BRELION_APT_UPDATED:-}" ]; then
        if ! apt_get_waiting "$log" update; then
            echo "$me: apt-get update failed: $(apt_error "$log") (all of it: $log)" >&2
            return 1
        fi
        export BRELION_APT_UPDATED=1
    fi
    if ! apt_get_waiting "$log" install -y --no-install-recommends "${missing[@]}"; then
        echo "$me: cannot install ${missing[*]}: $(apt_error "$log") (all of it: $log)" >&2
        return 1
    fi
}

# apt_get_waiting LOG ARG...: runs apt-get ARG... as root (through sudo when needed), its output
# into LOG. While another program holds apt's locks it keeps waiting, up to
# BRELION_APT_LOCK_SECONDS: apt-get itself waits for dpkg's lock, and the lock of the package
# lists, which it does not wait for, by trying again.
apt_get_waiting() {
    local log="$1"
    shift
    local command=(env DEBIAN_FRONTEND=noninteractive apt-get -q
        -o DPkg::Lock::Timeout="$BRELION_APT_LOCK_SECONDS" "$@")
    [ "$(id -u)" -ne 0 ] && command=(sudo "${command[@]}")
    local deadline=$((SECONDS + BRELION_APT_LOCK_SECONDS))
    while true; do
        echo "+ ${command[*]}" >"$log"
        "${command[@]}" </dev/null >>"$log" 2>&1 && return 0
        grep -q '^E: Could not get lock' "$log" && [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 5
    done
}

# apt_error LOG: the first error apt-get wrote to LOG, on one line.
apt_error() {
    local line
    line="$(grep -m1 '^E: ' "$1" || tail -n1 "$1")"
    printf '%s' "${line#E: }"
}

# private_apt_sources DIR: an apt of our own in DIR, for `apt-get source`: the machine's Debian
# entries as source entries, lists and downloads kept in DIR. The machine's apt configuration is
# not touched.
private_apt_sources() {
    local apt_dir="$1" file
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    : >"$apt_dir/sources.list"
    if [ -f /etc/apt/sources.list ]; then
        awk '$1 == "deb" && /debian/ { $1 = "deb-src"; print }' /etc/apt/sources.list \
            >>"$apt_dir/sources.list"
    fi
    for file in /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk '$1 == "deb" && /debian\.org|\/debian/ { $1 = "deb-src"; print }' "$file" \
            >>"$apt_dir/sources.list"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
            /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*debian/ && !/(^|\n)Enabled: *no/ {
                sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print
            }' "$file" >>"$apt_dir/sources.list.d/debian.sources"
    done
    if [ ! -s "$apt_dir/sources.list" ] && [ ! -s "$apt_dir/sources.list.d/debian.sources" ]; then
        echo "$(basename "$0"): no Debian archive in the machine's apt sources" >&2
        return 1
    fi
}

# private_apt_get DIR ARG...: apt-get ARG... with the apt of private_apt_sources DIR.
private_apt_get() {
    local apt_dir="$1"
    shift
    apt-get -o "Dir::Etc::SourceList=$apt_dir/sources.list" \
        -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d" \
        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" \
        -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1" "$@"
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

# The threads' build: ThreadSanitizer, over the tests whose readers read the run record on the
# read-ahead's threads.
BRELION_THREAD_SANITIZE_FLAGS="-fsanitize=thread -fno-omit-frame-pointer"
BRELION_THREADED_TESTS=(tst_recordreadahead tst_forgedrecord tst_journalreader tst_readerterm)

# Tests not run under the sanitizers (a ctest -E pattern): the package test builds and runs its
# own tree without them; the title-bar test and the end-to-end lessons start Qt on a real X
# server, where libxkbcommon-x11 reads past a string that ASan's strict string checks catch.
BRELION_UNSANITIZED_TESTS='^(packaging|tst_boxtitle|keyboard_lesson|screenreader)$'

# sanitizer_environment: the options under which the sanitized programs run.
sanitizer_environment() {
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
    export LSAN_OPTIONS="suppressions=$BRELION_ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}

# The libFuzzer targets that scripts/fuzz runs.
BRELION_FUZZ_TARGETS=(fuzz_keyfile fuzz_variant fuzz_journalline fuzz_journalreader fuzz_picture
    fuzz_runwriter)

# The format check runs exactly this clang-format, Debian's clang-format 14: other versions lay
# out some code differently, so that a tree formatted with one fails the check of another.
BRELION_CLANG_FORMAT=clang-format-14

# check_format: fails, naming each file, when clang-format would change any C++ file of the tree.
check_format() {
    local tool
    if ! tool="$(command -v "$BRELION_CLANG_FORMAT")"; then
        echo "format check: $BRELION_CLANG_FORMAT not found (Debian package clang-format-14)" >&2
        return 1
    fi
    if ! "$tool" --version | grep -q 'version 14\.'; then
        echo "format check: $tool is not clang-format 14 ($("$tool" --version))" >&2
        return 1
    fi
    local files=() unformatted=() file
    if git -C "$BRELION_ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        mapfile -t files < <(git -C "$BRELION_ROOT" ls-files -- '*.cpp' '*.h')
    else
        mapfile -t files < <(cd "$BRELION_ROOT" && find . -path ./build -prune -o \
            \( -name '*.cpp' -o -name '*.h' \) -type f -print | sed 's|^\./||' | sort)
    fi
    for file in "${files[@]}"; do
        "$tool" --style=file --dry-run -Werror "$BRELION_ROOT/$file" >/dev/null 2>&1 ||
            unformatted+=("$file")
    done
    if [ ${#unformatted[@]} -gt 0 ]; then
        echo "format check: ${#unformatted[@]} file(s) differ from .clang-format:" >&2
        printf '  %s\n' "${unformatted[@]}" >&2
        echo "format them with: (cd $BRELION_ROOT && $BRELION_CLANG_FORMAT -i ${unformatted[*]})" >&2
        return 1
    fi
    echo "format check: ${#files[@]} files as .clang-format lays them out"
}
