#!/usr/bin/env bash
# A pupil's run of the Windows program under Wine on a virtual display, through its real windows:
#
#   endtoend.sh PROGRAM_FOLDER WRAPPER [USER]
#
# PROGRAM_FOLDER is the deployed Windows program folder, WRAPPER runs a Windows program under Wine
# (scripts/windows.sh), as USER when given, in a Wine prefix made for this run. With BRELION_SHOTS
# set to a folder, a picture of every window is saved there.
#
# Checked: a missing registry key ends the run with "Программа установлена некорректно." and
# status 1; with the key, a pupil with a Cyrillic surname signs in, does an exercise and gets a
# grade, and the journal holds exactly the Windows-1251 bytes with CR LF; brelion-teacher.exe
# --csv reads that journal, and, a GUI program (PE subsystem 2) as the trainer is, prints it from a
# console to a pipe and to that console; with the journal held without sharing during a check the
# box names the journal and the grade reaches it before the next exercise's lines; a missing
# picture ends the run with "Файл не найден ..." and status 1; the teacher's window opens on the
# installation's journal and "Схемы заданий" shows the sheet shipped beside the program.
set -euo pipefail

folder="$(realpath "$1")" wrapper="$(realpath "$2")" user="${3:-}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../scripts/lib.sh"
source "$here/../../scripts/windows.sh"
source "$here/xwindows.sh"

fail() {
    echo "endtoend: $*" >&2
    if [ -s "$run/program.log" ]; then
        echo "the program's output:" >&2
        cat "$run/program.log" >&2
    fi
    exit 1
}

run="$(mktemp -d)"
install="$run/Brelion2"
cp -r "$folder" "$install"
homes="$run/wine"
mkdir -p "$homes"
[ -n "$user" ] && chown -R "$user:$(id -gn "$user")" "$run"
export BRELION_WINE_HOMES="$homes"
install_windows="Z:${install//\//\\}"

# A display of our own.
start_display
export DISPLAY=":$display"
wine_user() {
    BRELION_WINE_USER="$user" "$wrapper" "$@"
}
cleanup() {
    windows_stop_wineserver "$homes" "$user"
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$run"
}
trap cleanup EXIT
for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
# A Russian keyboard, as in the lab: the surname is typed key by key.
setxkbmap -layout ru

windows_wine_boot "$wrapper" "$homes" "$user"

# Starts a Windows program of the folder in the background; its status lands in $run/status.
start_program() {
    rm -f "$run/status"
    (
        cd "$install"
        set +e
        wine_user "$@" </dev/null >"$run/program.log" 2>&1
        echo $? >"$run/status"
    ) &
}

# The status of the program started last, waited for up to 60 s.
program_status() {
    for _ in $(seq 600); do
        [ -s "$run/status" ] && break
        sleep 0.1
    done
    [ -s "$run/status" ] || fail "the program did not end"
    cat "$run/status"
}

shot() {
    [ -n "${BRELION_SHOTS:-}" ] || return 0
    mkdir -p "$BRELION_SHOTS"
    capture "$1" "$BRELION_SHOTS/$2.png"
}

# Ctrl+A and Ctrl+C (xdotool lends a key the Latin letter the Russian keyboard lacks).
select_all() { keys ctrl+a; }
# Wine now and then leaves a request for the clipboard's text unanswered, and xclip then waits for
# ever (seen once under load, as the surname typed was read back: the next try was answered at
# once). Each read is given 5 s, and a copy that came back empty is made again, up to three times.
copy() {
    local got="" attempt
    for attempt in 1 2 3; do
        keys ctrl+c
        sleep 0.5
        got="$(timeout 5 xclip -selection clipboard -o 2>/dev/null || true)"
        [ -n "$got" ] && break
        echo "endtoend: the clipboard gave nothing (attempt $attempt)" >&2
    done
    printf '%s' "$got"
}

# The text of a message box: Qt's boxes copy their caption and text with Ctrl+C.
box_text() {
    click "$1" 5 5
    copy
}

# Types TEXT with KEYS into the box at X,Y of a window and reads it back through the clipboard;
# a key that Wine lost on a busy machine is typed again, up to three times.
type_into() {
    local id="$1" x="$2" y="$3" text="$4" got="" attempt
    shift 4
    for attempt in 1 2 3; do
        click "$id" "$x" "$y"
        select_all
        keys BackSpace "$@"
        select_all
        got="$(copy)"
        [ "$got" = "$text" ] && return 0
        echo "endtoend: typed \"$got\" instead of \"$text\" (attempt $attempt)" >&2
    done
    fail "could not type \"$text\""
}

# A box with TEXT in it comes up under TITLE; it is closed with Enter.
expect_box() {
    local title="$1" text="$2" id copied
    id="$(window "$title")"
    shot "$id" "${3:-box}"
    copied="$(box_text "$id")"
    grep -qF -- "$text" <<<"$copied" || fail "box \"$title\" says \"$copied\", not \"$text\""
    keys Return
}

# Starts the trainer, signs in as Ёж and starts the easy level's exercise.
start_as_yozh() {
    local login main
    start_program ./brelion.exe
    login="$(window "Brelion 2.0")"
    type_into "$login" 100 34 "Ёж" shift+Cyrillic_io Cyrillic_zhe
    keys Return
    main="$(window "Brelion v2.0")"
    click "$main" 30 48
    click "$main" 96 220
}

# 1. No registry key: a broken installation.
start_program ./brelion.exe
expect_box "Ошибка" "Программа установлена некорректно." missing-key
[ "$(program_status)" = 1 ] || fail "a missing key ended with status $(cat "$run/status"), not 1"
echo "endtoend: a missing key gives the broken-installation box and status 1"

wine_user reg add 'HKLM\SOFTWARE\Brelion2' /ve /d "$install_windows" /f >/dev/null 2>&1

# 2. A pupil's run: sign in as Ёлкин-Щукин, the easy level, variant 1.
start_program ./brelion.exe
login="$(window "Brelion 2.0")"
shot "$login" signin-empty
type_into "$login" 100 34 "Ёлкин-Щукин" shift+Cyrillic_io Cyrillic_el Cyrillic_ka Cyrillic_i \
    Cyrillic_en minus shift+Cyrillic_shcha Cyrillic_u Cyrillic_ka Cyrillic_i Cyrillic_en # Edit1
shot "$login" signin
keys Return

main="$(window "Brelion v2.0")"
click "$main" 30 48  # RadioButton1, "Легкий"
shot "$main" level
click "$main" 96 220 # Button1, "Начать"

exercise="$(window "Уровень: легкий, вариант 1")"
# The level window goes once the exercise is up; without a window manager nothing hides it sooner.
[ -n "${BRELION_SHOTS:-}" ] && sleep 2
shot "$exercise" exercise-open
# Variant 1 is V = NOT (X AND Y), key 1110; all four answered 1 leaves one wrong: grade 4.
for row in 0 1 2 3; do
    click "$exercise" 131 $((184 + 16 * row + 8)) # the row's "1"
done
click "$exercise" 84 282 # BitBtn1, "&Проверка"
expect_box "Хорошо" "Оценка - 4" grade
if [ -n "${BRELION_SHOTS:-}" ]; then
    # Wine repaints what the box covered only when the window is touched again.
    sleep 1
    click "$exercise" 200 20
    sleep 1
fi
shot "$exercise" exercise-checked
click "$exercise" 188 282 # BitBtn2, "&Завершить"
main="$(window "Brelion v2.0")"
click "$main" 30 48
keys alt+F4
[ "$(program_status)" = 0 ] || fail "the pupil's run ended with status $(cat "$run/status")"

journal="$install/brelion.log"
[ -f "$journal" ] || fail "no journal in the installation folder"
# The lines without their times, which the run's clock and regional settings decide (Wine's are
# English: "9:05:07 AM").
separator="-=-=-=-=-=-=-=-=-=-=-=-=-=-"
expected="$(printf '%s\r\n' "***************************************" "Программа запущена." \
    "Фамилия: Ёлкин-Щукин" "$separator" "Уровень: Легкий" "Вариант: 1" "Оценка: 4" "$separator" |
    iconv -f utf-8 -t cp1251 | od -An -tx1)"
actual="$(sed -E 's| //[0-9]{1,2}:[0-9]{2}:[0-9]{2}( [AP]M)?\r$|\r|' "$journal" | od -An -tx1)"
if [ "$expected" != "$actual" ]; then
    echo "journal as written:" >&2
    od -c "$journal" >&2
    fail "the journal's bytes are not the pupil's run in Windows-1251 with CR LF"
fi
[ "$(grep -c $'\r$' "$journal")" = "$(wc -l <"$journal")" ] || fail "a journal line without CR"
echo "endtoend: a pupil signed in as Ёлкин-Щукин and the journal holds the run in Windows-1251"

# 3. The teacher's program on Windows reads that journal.
# Without a file named it reads the installation's journal, found through the registry key.
csv="$(cd "$install" && wine_user ./brelion-teacher.exe --csv 2>"$run/teacher.err" </dev/null |
    tr -d '\r')" || fail "brelion-teacher.exe --csv failed: $(cat "$run/teacher.err")"
# One run, one exercise begun and graded 4 on the easy level.
grep -qF '"Ёлкин-Щукин";"1";"1";"1";"0";"0";"4";"4,00";' <<<"$csv" ||
    fail "brelion-teacher.exe --csv did not read the pupil's run: $csv"
echo "endtoend: brelion-teacher.exe --csv reads the journal:"
echo "$csv"

# The teacher's program opens no console of its own: from a console, its --csv goes to a pipe
# it was given ("brelion-teacher --csv | more" in cmd.exe), and without one to that console. The
# console is a terminal's, which Wine turns into one; the terminal's bytes land in a file.
for exe in brelion.exe brelion-teacher.exe; do
    subsystem="$("$BRELION_MINGW-objdump" -p "$install/$exe" | awk '$1 == "Subsystem" { print $2 }')"
    [ "$subsystem" = 00000002 ] || fail "$exe has PE subsystem $subsystem, not 2 (Windows GUI)"
done
"$BRELION_MINGW-g++-posix" -O2 -static -municode -o "$install/consoleparent.exe" \
    "$here/consoleparent.cpp"
piped="$run/piped.csv" terminal="$run/terminal"
: >"$piped"
[ -n "$user" ] && chown "$user" "$piped"
(cd "$install" && BRELION_WINE_USER="$user" script -qec "$(printf '%q ' "$wrapper" \
    ./consoleparent.exe "Z:${piped//\//\\}" "brelion-teacher.exe --csv")" "$terminal" \
    </dev/null >/dev/null 2>&1) || fail "brelion-teacher.exe --csv from a console failed: $(cat "$terminal")"
rm "$install/consoleparent.exe"
grep -qF '"Ёлкин-Щукин";"1";"1";"1";"0";"0";"4";"4,00";' "$piped" &&
    [ "$(grep -c $'\r$' "$piped")" = "$(wc -l <"$piped")" ] && ! grep -q $'\r\r' "$piped" ||
    fail "brelion-teacher.exe --csv did not reach the pipe, each line ending in CR LF: $(od -c "$piped" | head)"
# The terminal shows a blank as a cursor move.
sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$terminal" | grep -qF '"Ёлкин-Щукин";"1";"1";"1";"0";"0";"4";"4,00";' ||
    fail "brelion-teacher.exe --csv did not reach the console it was started from: $(cat "$terminal")"
echo "endtoend: brelion.exe and brelion-teacher.exe are GUI programs; --csv from a console reaches a pipe, and the console"

# 4. Another program holds the journal without sharing it while a pupil checks an exercise: the
# box names the journal, and the grade line, kept back, reaches the journal before the next
# exercise's lines once the file is free.
"$BRELION_MINGW-g++-posix" -O2 -static -municode -o "$install/journalholder.exe" \
    "$here/journalholder.cpp"
start_as_yozh
exercise="$(window "Уровень: легкий, вариант 1")"
for row in 0 1 2 3; do
    click "$exercise" 131 $((184 + 16 * row + 8))
done
release="$run/release" ready="$run/held"
mkfifo "$release"
[ -n "$user" ] && chown "$user" "$release"
(cd "$install" && wine_user ./journalholder.exe brelion.log "Z:${ready//\//\\}" <"$release" \
    >"$run/holder.log" 2>&1; echo $? >"$run/holder.status") &
exec 9>"$release"
for _ in $(seq 300); do
    [ -e "$ready" ] && break
    sleep 0.1
done
[ -e "$ready" ] || fail "the journal holder did not take the journal: $(cat "$run/holder.log")"
click "$exercise" 84 282 # BitBtn1, "&Проверка"
expect_box "Brelion 2.0" "$install_windows\brelion.log" journal-held
expect_box "Хорошо" "Оценка - 4" grade-after-held
exec 9>&-
for _ in $(seq 300); do
    [ -s "$run/holder.status" ] && break
    sleep 0.1
done
[ "$(cat "$run/holder.status" 2>/dev/null)" = 0 ] || fail "the journal holder failed: $(cat "$run/holder.log")"
rm "$install/journalholder.exe"
click "$exercise" 188 282 # BitBtn2, "&Завершить"
main="$(window "Brelion v2.0")"
click "$main" 30 48
click "$main" 96 220
# The grade and its separator were kept together and come before the next exercise's lines.
expected_run="$(printf '%s\n' "Фамилия: Ёж" "$separator" "Уровень: Легкий" "Вариант: 1" "Оценка: 4" \
    "$separator" "Уровень: Легкий" "Вариант: 1")"
# The exercise window shows before its lines are written.
for _ in $(seq 100); do
    held_run="$(sed -E 's| //[0-9]{1,2}:[0-9]{2}:[0-9]{2}( [AP]M)?\r$||' "$journal" |
        iconv -f cp1251 -t utf-8 | sed -n '/^Фамилия: Ёж$/,$p')"
    [ "$held_run" = "$expected_run" ] && break
    sleep 0.1
done
[ "$held_run" = "$expected_run" ] || fail "the journal after the held check is: $held_run"
wine_user taskkill /f /im brelion.exe >/dev/null 2>&1 || true
program_status >/dev/null
echo "endtoend: with the journal held the box names it, and the grade reaches it before the next lines"

# 5. A missing picture ends the run.
rm "$install/SC1/sc11.bmp"
start_as_yozh
expect_box "Ошибка" "Файл не найден $install_windows\\SC1\\sc11.bmp" missing-picture
[ "$(program_status)" = 1 ] || fail "a missing picture ended with status $(cat "$run/status"), not 1"
echo "endtoend: a missing picture gives \"Файл не найден ...\" and status 1"

# 6. The teacher's window on the installation's journal; "Схемы заданий" shows the overview
# sheet that the program folder ships beside the program: a piece of the sheet's heading, cut
# from the shipped file, is found pixel for pixel near the window's top-left corner (the sheet is
# drawn at its own size, scrolled to its start).
start_program ./brelion-teacher.exe
# Its title names the journal found through the registry key.
teacher_title="Brelion 2.0 — журнал учителя — $install_windows\\brelion.log"
teacher="$(window "$(sed 's/[\\.]/\\&/g' <<<"$teacher_title")")"
shot "$teacher" teacher
click "$teacher" 707 11 # "Схемы заданий" on the tool bar
overview="$(window "Схемы заданий")"
convert "$install/circuits-overview.png" -crop 240x40+10+20 +repage "$run/sheet-piece.png"
for _ in $(seq 50); do
    capture "$overview" "$run/overview.png"
    convert "$run/overview.png" -crop 320x120+0+0 +repage "$run/overview-corner.png"
    found="$(compare -metric AE -subimage-search "$run/overview-corner.png" "$run/sheet-piece.png" \
        null: 2>&1 || true)"
    [ "${found%% *}" = 0 ] && break
    sleep 0.2
done
[ "${found%% *}" = 0 ] ||
    fail "the overview window does not show circuits-overview.png (differing pixels: $found)"
shot "$overview" overview
click "$overview" 5 5
keys Escape
window_gone "$overview" "Схемы заданий"
click "$teacher" 400 200
keys alt+F4
[ "$(program_status)" = 0 ] || fail "the teacher's window ended with status $(cat "$run/status")"
echo "endtoend: the teacher's window shows the overview sheet from beside the program"
