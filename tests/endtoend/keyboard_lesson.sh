#!/usr/bin/env bash
# A whole lesson without a mouse, through the trainer's real windows on a virtual X display with a
# window manager, every key an XTEST key event:
#
#   keyboard_lesson.sh TRAINER PICTURES
#
# TRAINER is the trainer taking its key file as its argument (keyboard_trainer), PICTURES the
# built pictures' folder. With BRELION_SHOTS set to a folder, a picture of each step is saved
# there, to look at the focus.
#
# The pupil types a Cyrillic surname on a Russian keyboard (Alt with a letter typing nothing),
# signs in with Enter, reaches the easy level with Shift+Tab and selects it with Space, types the
# variant (Alt with a digit typing nothing), starts with Enter, answers every cell with Space and
# Tab, checks, closes the grade box, finishes, starts the next exercise, leaves it with Alt+F4 and
# leaves the trainer with Alt+F4. Checked: the journal holds exactly that lesson and the trainer
# ends with status 0. Exits with 77 (skipped) when a tool it needs is missing.
set -euo pipefail

trainer="$(realpath "$1")" pictures="$(realpath "$2")"

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/xsession.sh"
need_tools Xvfb xdotool openbox setxkbmap xprop xdpyinfo iconv

begin_run

fail() {
    echo "keyboard_lesson: $*" >&2
    session_log
    if [ -s "$run/trainer.log" ]; then
        echo "the trainer's output:" >&2
        cat "$run/trainer.log" >&2
    fi
    if [ -s "$run/brelion2/brelion.log" ]; then
        echo "the journal:" >&2
        iconv -f cp1251 -t utf-8 "$run/brelion2/brelion.log" >&2 || true
    fi
    exit 1
}

start_session
# A Russian keyboard, as in the lab: the surname is typed key by key.
setxkbmap -layout ru

make_installation "$pictures"
(
    set +e
    "$trainer" "$run/installdir" >"$run/trainer.log" 2>&1
    echo $? >"$run/status"
) &
pids+=($!)

shot() {
    [ -n "${BRELION_SHOTS:-}" ] || return 0
    mkdir -p "$BRELION_SHOTS"
    import -window root "$BRELION_SHOTS/$1.png"
}

# The id of the shown window titled exactly TITLE, when it has the keyboard focus.
window_with_focus() {
    local id
    id="$(xdotool search --onlyvisible --name "^$1\$" | head -n 1)" || return 1
    [ -n "$id" ] && [ "$(xdotool getwindowfocus)" = "$id" ]
}

# Waits for the window titled TITLE to be shown with the focus; the trainer must not end meanwhile.
focused_window() {
    local i
    for i in $(seq 1200); do
        window_with_focus "$1" && return 0
        [ -s "$run/status" ] && fail "the trainer ended before \"$1\" had the focus"
        sleep 0.05
    done
    fail "no window \"$1\" with the focus within 60 s"
}

keys() { xdotool key --clearmodifiers --delay 20 "$@"; }

# Sign-in: Alt+letter types nothing, Enter presses OK.
focused_window "Brelion 2.0"
keys Cyrillic_I Cyrillic_ve alt+Cyrillic_a Cyrillic_a Cyrillic_en Cyrillic_o Cyrillic_ve
shot signin
keys Return

# The level and variant window: the focus is in the variant box; Shift+Tab reaches "Легкий",
# Space selects it, Tab goes back to the variant box with its text selected.
focused_window "Brelion v2.0"
keys shift+Tab
shot level-focus
keys space Tab alt+5 1 Tab
shot start-focus
keys Return

# Easy variant 1 is 1, 1, 1, 0: Space answers "1", Tab and Space "0"; the focus then goes on to
# the next cell, and after the last to "&Проверка".
focused_window "Уровень: легкий, вариант 1"
shot exercise-first-cell
keys space space
shot exercise-third-cell
keys space Tab space
shot exercise-check
keys Return
focused_window "Отлично"
shot grade-box
keys Return
# Back in the exercise window, "&Завершить" has the focus.
focused_window "Уровень: легкий, вариант 1"
shot exercise-finish
keys space

# The level and variant window again, the focus on "Начать": the next exercise, left with Alt+F4.
focused_window "Brelion v2.0"
shot start-again
keys Return
focused_window "Уровень: легкий, вариант 1"
keys alt+F4
focused_window "Brelion v2.0"
keys alt+F4

await "the trainer's end" test -s "$run/status"
[ "$(cat "$run/status")" = 0 ] || fail "the trainer ended with status $(cat "$run/status"), not 0"

separator='-=-=-=-=-=-=-=-=-=-=-=-=-=-'
expected="$(printf '%s\n' '***************************************' 'Программа запущена.' \
    'Фамилия: Иванов' "$separator" 'Уровень: Легкий' 'Вариант: 1' 'Оценка: 5' "$separator" \
    'Уровень: Легкий' 'Вариант: 1' 'Задание не выполнено.' "$separator")"
journal="$(iconv -f cp1251 -t utf-8 "$run/brelion2/brelion.log" | tr -d '\r' | sed 's| //[^/]*$||')"
[ "$journal" = "$expected" ] || fail "the journal holds
$journal
and not
$expected"
echo "keyboard_lesson: a whole lesson by keyboard alone, journalled as expected"
