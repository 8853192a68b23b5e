# Shared by the end-to-end tests on a real X server: a display with a window manager and an
# installation of the built pictures. Source it, define fail(), then call begin_run.

# Makes run, a fresh folder for the test's files, and pids, the processes it starts; both go when
# the test ends.
begin_run() {
    run="$(mktemp -d)"
    pids=()
    trap end_run EXIT
}

end_run() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$run"
}

# Exits with 77 (skipped) naming the first of TOOL... that is missing.
need_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "$(basename "$0"): skipped: $tool is missing (see BRELION_TEST_PACKAGES in" \
                "scripts/lib.sh)"
            exit 77
        fi
    done
}

# Waits up to 60 s for COMMAND to succeed; every wait of a test is for a state to be reached.
await() {
    local what="$1" i
    shift
    for i in $(seq 1200); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    fail "$what did not happen within 60 s"
}

# A display of our own, whose number the server picks and tells once it is ready (tests running
# at the same time would race for a number picked here), with openbox as its window manager.
# Without -noreset the server starts afresh each time its last client leaves (xdpyinfo, setxkbmap),
# refusing connections while it does and forgetting the keyboard layout, as no desktop's does.
start_session() {
    local displayfd
    exec {displayfd}>"$run/display"
    Xvfb -displayfd "$displayfd" -noreset -screen 0 1024x768x24 -nolisten tcp -ac >/dev/null 2>&1 &
    pids+=($!)
    exec {displayfd}>&-
    await "the display's start" grep -q '^[0-9]' "$run/display"
    export DISPLAY=":$(head -n 1 "$run/display")"
    await "the display's start" xdpyinfo
    openbox --sm-disable >"$run/openbox.log" 2>&1 &
    pids+=($!)
    await "the window manager's start" \
        sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}

# What the window manager said, for a failure's report.
session_log() {
    [ -s "$run/openbox.log" ] || return 0
    echo "the window manager's output:" >&2
    cat "$run/openbox.log" >&2
}

# The installation: the pictures of PICTURES and an empty journal folder, named by the key file
# $run/installdir.
make_installation() {
    mkdir -p "$run/brelion2"
    cp -r "$1/SC1" "$1/SC2" "$1/SC3" "$run/brelion2/"
    echo "$run/brelion2" >"$run/installdir"
}
