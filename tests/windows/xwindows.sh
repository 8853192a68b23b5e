# Helpers for driving the Windows program's real windows under Wine on an X display, shared by
# the end-to-end run and the installer's test. The caller defines fail().

# Starts a virtual display of our own, whose number the server picks and tells once it listens
# (a number chosen here from the lock files would race with any other X server: one in another
# root or container shares the socket names but not /tmp); sets display to its number and xvfb to
# its process, for the caller to export and to end.
start_display() {
    local told i
    told="$(mktemp)"
    # -noreset: otherwise the server starts afresh whenever its last client leaves (xdpyinfo,
    # setxkbmap), forgetting the Russian keyboard layout set before Wine connects.
    Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp -ac 3>"$told" >/dev/null 2>&1 &
    xvfb=$!
    for i in $(seq 600); do
        grep -q '^[0-9]' "$told" && break
        sleep 0.1
    done
    display="$(head -n 1 "$told")"
    rm -f "$told"
    [ -n "$display" ] || fail "Xvfb did not start"
}

# The X window whose title is exactly TITLE, waited for up to 60 s. A window that goes while
# xdotool walks the window tree ends its search with BadWindow (xdotool's --sync with it): that
# search found nothing, and the next one is made.
window() {
    local id="" _
    for _ in $(seq 600); do
        id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)" || true
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || fail "no window \"$1\" appeared"
    # Let it paint.
    sleep 1
    echo "$id"
}

# Waits up to 30 s for window ID, titled TITLE, to be closed or hidden.
window_gone() {
    local _
    for _ in $(seq 300); do
        xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 0
        sleep 0.1
    done
    fail "the window \"$2\" stayed open"
}

# Saves a picture of window ID in FILE. Given a window that is gone, import waits for a mouse
# click to choose another, which never comes here: the window is looked up first, and import is
# given a bound for a window that goes meanwhile.
capture() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' ||
        fail "window $1 is not on the display; no picture of it"
    timeout 30 import -window "$1" "$2" </dev/null || fail "no picture of window $1"
}

# Clicks at X,Y of a window's client area (Wine draws no frame without a window manager).
click() {
    local id="$1" x="$2" y="$3" left top
    left="$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left X: *//p')"
    top="$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left Y: *//p')"
    xdotool mousemove $((left + x)) $((top + y)) click 1
    sleep 0.3
}

# Presses keys one at a time, each held briefly: Wine loses a key whose press and release arrive
# at once.
keys() {
    local key
    for key in "$@"; do
        xdotool keydown "$key"
        sleep 0.04
        xdotool keyup "$key"
        sleep 0.04
    done
}
