#!/usr/bin/env bash
# The teacher's window of the Windows build measured where it is drawn: Wine's own Windows
# platform and style on a virtual display, in the font the prefix maps (windows_map_fonts), not
# the offscreen platform, which under Wine has no fonts at all:
#
#   textsfit.sh WRAPPER TEST_PROGRAM [USER]
#
# TEST_PROGRAM is the Windows build's tst_textsfit.exe; WRAPPER runs it under Wine, as USER when
# given, in a prefix made for this run. Fails when a text of the teacher's window does not fit
# its control there (the date boxes showed "25.11.202(" in a width the style guessed).
set -euo pipefail

wrapper="$(realpath "$1")" program="$(realpath "$2")" user="${3:-}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../scripts/lib.sh"
source "$here/../../scripts/windows.sh"
source "$here/xwindows.sh"

fail() {
    echo "textsfit: $*" >&2
    exit 1
}

run="$(mktemp -d)"
homes="$run/wine"
mkdir -p "$homes"
[ -n "$user" ] && chown -R "$user:$(id -gn "$user")" "$run"
export BRELION_WINE_HOMES="$homes"
start_display
export DISPLAY=":$display"
cleanup() {
    windows_stop_wineserver "$homes" "$user"
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$run"
}
trap cleanup EXIT
windows_wine_boot "$wrapper" "$homes" "$user"

# Only the teacher's window for now: there the trainer's windows' group box titles come out a
# pixel short of their height, and the school day's lesson box has no name for the Windows
# accessibility bridge, which the Linux build's checks do not see; each wants its own look.
BRELION_WINE_USER="$user" timeout 300 sh "$here/run_test.sh" "$wrapper" "$program" \
    -platform windows teacherWindow </dev/null || fail "a text of the teacher's window does not fit under Wine"
echo "textsfit: the teacher's window's texts fit under Wine's Windows platform in the mapped font"
