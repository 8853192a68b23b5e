#!/usr/bin/env bash
# The Windows installer under Wine, in a Wine prefix made for this run:
#
#   installer.sh MSI PROGRAM_FOLDER
#
# MSI is the package scripts/package-windows made from PROGRAM_FOLDER; a newer package of the same
# folder is made here for the upgrade. Run as root, everything runs as the user nobody.
#
# Checked: "msiexec /i MSI /qn" puts every file of the folder, byte for byte, into
# %ProgramFiles%\Brelion2 and the pictures into %ProgramData%\Brelion2 beside an empty journal and
# run record; the installation key's default value names that folder in the 64-bit registry view
# (and nothing in the 32-bit one); the Start menu holds both entries under their Russian names,
# pointing at the installed programs; icacls is called once on the folder and once on each of the
# two files to set their permissions. The trainer started from its Start menu entry takes a pupil
# through an exercise in its real windows and writes the run into that journal. Installing a
# newer package keeps both files byte for byte and leaves one product installed, and the older
# package is then refused; "msiexec /x /qn" removes the program, the pictures, the key and the
# entries and leaves the two files alone in %ProgramData%\Brelion2.
set -euo pipefail

msi="$(realpath "$1")" folder="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../scripts/lib.sh"
source "$here/../../scripts/windows.sh"
source "$here/xwindows.sh"

fail() {
    echo "installer: $*" >&2
    exit 1
}

run="$(mktemp -d)"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
prefix="$run/prefix"
# Wine's own icacls changes nothing; a recorder of the calls stands in for it. Desktop menus of
# the host are left alone.
wine_env=("${BRELION_WINE_LAYOUT[@]}" env HOME="$run/home" WINEPREFIX="$prefix" WINEDEBUG=-all
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;icacls.exe=n" WAYLAND_DISPLAY=)
wine_as() {
    "${as_user[@]}" "${wine_env[@]}" "$@"
}
xvfb=""
cleanup() {
    wine_as wineserver -k >/dev/null 2>&1 || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$run"
}
trap cleanup EXIT

# The newer package: the same program, the next patch version.
version="$(basename "$msi" | sed -nE 's/^brelion2-([0-9]+)\.([0-9]+)\.([0-9]+)-x64\.msi$/\1.\2.\3/p')"
[ -n "$version" ] || fail "$msi is not named brelion2-VERSION-x64.msi"
newer_version="${version%.*}.$((${version##*.} + 1))"
newer="$(BRELION_MSI_VERSION="$newer_version" "$BRELION_ROOT/scripts/package-windows" "$folder" \
    "$run/newer" | tail -n 1)"
cp "$msi" "$run/brelion2.msi"
"$BRELION_MINGW-g++-posix" -O2 -static -o "$run/icacls.exe" "$here/icacls-recorder.cpp"

# A display of our own for the trainer's windows: the first free one from 80 on.
start_display 80
wine_env+=(DISPLAY=":$display")
export DISPLAY=":$display"

mkdir -p "$run/home"
[ ${#as_user[@]} -gt 0 ] && chown -R nobody:nogroup "$run"
if ! wine_as wineboot -i </dev/null >"$run/wineboot.log" 2>&1; then
    cat "$run/wineboot.log" >&2
    fail "could not make a Wine prefix"
fi
wine_as cp "$run/icacls.exe" "$prefix/drive_c/windows/system32/icacls.exe"

drive_c="$prefix/drive_c"
program="$drive_c/Program Files/Brelion2"
data="$drive_c/ProgramData/Brelion2"
journal="$data/brelion.log"
record="$data/brelion-runs.jsonl"

# msiexec OPTIONS...: runs msiexec with a log of its own; fails the test on a non-zero status.
msiexec() {
    local log="$run/msiexec-$((++msiexec_runs)).log"
    wine_as wine msiexec "$@" /qn /l*v "Z:${log//\//\\}" </dev/null >/dev/null 2>&1 ||
        fail "msiexec $* ended with status $?"
    cat "$log" >"$run/msiexec.log"
}
msiexec_runs=0

# reg_default VIEW: the installation key's default value in the registry view VIEW (32 or 64),
# empty when there is none.
reg_default() {
    wine_as wine reg query 'HKLM\SOFTWARE\Brelion2' /ve "/reg:$1" </dev/null 2>/dev/null |
        tr -d '\r' | sed -nE 's/^ +\(Default\) +REG_SZ +//p'
}

# The versions of our products that Windows lists as installed (reg prints the Russian name in
# the console's code page, so they are told by their publisher).
installed_versions() {
    wine_as wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s \
        </dev/null 2>/dev/null | tr -d '\r' | awk '
        /^HKEY_/ { if (ours) print version; ours = 0; version = "" }
        $1 == "DisplayVersion" { version = $3 }
        $1 == "Publisher" && $0 ~ /REG_SZ +Brelion 2\.0 developers$/ { ours = 1 }
        END { if (ours) print version }' | sort -u
}

# 1. The first installation.
msiexec /i 'Z:'"${run//\//\\}"'\brelion2.msi'
while IFS= read -r file; do
    if [[ "$file" == SC[123]/* ]]; then target="$data/$file"; else target="$program/$file"; fi
    cmp -s "$folder/$file" "$target" || fail "$file was not installed as $target"
done < <(cd "$folder" && find . -type f | sed 's|^\./||')
[ "$(find "$data"/SC[123] -type f -name 'sc[123][1-8].bmp' | wc -l)" = 24 ] || fail "the installation folder lacks pictures"
for file in "$journal" "$record"; do
    [ -f "$file" ] && [ ! -s "$file" ] || fail "no empty $(basename "$file") in $data"
done
echo "installer: the program is in %ProgramFiles%\\Brelion2, the pictures, an empty journal and run record in %ProgramData%\\Brelion2"

[ "$(reg_default 64)" = 'C:\ProgramData\Brelion2' ] ||
    fail "the key's default value in the 64-bit view is \"$(reg_default 64)\""
[ -z "$(reg_default 32)" ] || fail "the key was written in the 32-bit view as well"
echo "installer: HKLM\\SOFTWARE\\Brelion2 names C:\\ProgramData\\Brelion2 in the 64-bit view"

# Wine puts a machine-wide package's Start menu entries into the installing user's menu; its
# log says where.
menu_windows="$(tr -d '\r' <"$run/msiexec.log" | sed -nE 's/^Property\(S\): ProgramMenuFolder = //p')"
[ -n "$menu_windows" ] || fail "msiexec's log names no ProgramMenuFolder"
menu_windows="${menu_windows%\\}"
menu="$drive_c/$(sed 's|^C:\\||; s|\\|/|g' <<<"$menu_windows")"
for entry in "Брелион 2.0.lnk:brelion.exe" "Брелион 2.0 — журнал учителя.lnk:brelion-teacher.exe"; do
    name="${entry%%:*}" target="${entry#*:}"
    [ -f "$menu/$name" ] || fail "no Start menu entry \"$name\" in $menu_windows"
    grep -qiF "C:\\Program Files\\Brelion2\\$target" <<<"$(strings -a "$menu/$name")" ||
        fail "the Start menu entry \"$name\" does not start C:\\Program Files\\Brelion2\\$target"
done
echo "installer: the Start menu holds \"Брелион 2.0\" and \"Брелион 2.0 — журнал учителя\""

calls="$drive_c/icacls-calls.txt"
folder_grants='/inheritance:r /grant:r *S-1-5-18:(OI)(CI)(F) *S-1-5-32-544:(OI)(CI)(F) *S-1-5-32-545:(OI)(CI)(RX) [exists]'
grants='/inheritance:r /grant:r *S-1-5-18:(F) *S-1-5-32-544:(F) *S-1-5-32-545:(R,AD) [exists]'
expected_calls="$(printf 'C:\\ProgramData\\Brelion2%s %s\n' "" "$folder_grants" \
    '\brelion.log' "$grants" '\brelion-runs.jsonl' "$grants")"
[ "$(tr -d '\r' <"$calls" 2>/dev/null)" = "$expected_calls" ] ||
    fail "icacls was not called once on the folder and on each file as made: $(cat "$calls" 2>/dev/null)"
echo "installer: icacls gives Users read on the installation folder, read and append on the journal and the run record, once they exist"

# 2. A pupil's run of the installed trainer, started from its Start menu entry, through its real
# windows. Wine draws no frame without a window manager, so the clicks land in the client area.
for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
setxkbmap -layout ru
(
    set +e
    wine_as wine start /wait "${menu_windows}\\Брелион 2.0.lnk" </dev/null >"$run/trainer.log" 2>&1
    echo $? >"$run/trainer.status"
) &
login="$(window "Brelion 2.0")"
click "$login" 100 34 # Edit1
keys shift+Cyrillic_ya Cyrillic_shorti Cyrillic_tse Cyrillic_o Cyrillic_ve
keys Return
main="$(window "Brelion v2.0")"
click "$main" 30 48  # RadioButton1, "Легкий"
click "$main" 96 220 # Button1, "Начать"
exercise="$(window "Уровень: легкий, вариант 1")"
for row in 0 1 2 3; do
    click "$exercise" 131 $((184 + 16 * row + 8)) # the row's "1"
done
click "$exercise" 84 282 # BitBtn1, "&Проверка"
window "Хорошо" >/dev/null
keys Return
click "$exercise" 188 282 # BitBtn2, "&Завершить"
main="$(window "Brelion v2.0")"
click "$main" 30 48
keys alt+F4
for _ in $(seq 600); do
    [ -s "$run/trainer.status" ] && break
    sleep 0.1
done
[ "$(cat "$run/trainer.status" 2>/dev/null)" = 0 ] ||
    fail "the installed trainer ended with status $(cat "$run/trainer.status" 2>/dev/null): $(cat "$run/trainer.log")"
for line in "Фамилия: Яйцов" "Уровень: Легкий" "Оценка: 4"; do
    iconv -f cp1251 -t utf-8 "$journal" | grep -qF "$line" ||
        fail "the journal lacks \"$line\": $(iconv -f cp1251 -t utf-8 "$journal")"
done
echo "installer: the trainer started from the Start menu wrote the pupil's run into the installed journal"
# Every process of the run ends before the upgrade replaces files they may still map.
wine_as wineserver -w

# 3. The upgrade keeps the journal, and what it holds, in place.
[ -s "$record" ] || fail "the trainer wrote nothing into the run record"
cp "$journal" "$run/journal-before"
cp "$record" "$run/record-before"
kept() {
    cmp -s "$run/journal-before" "$journal" && cmp -s "$run/record-before" "$record"
}
msiexec /i 'Z:'"${newer//\//\\}"
kept || fail "the upgrade changed the journal or the run record"
[ "$(installed_versions)" = "$newer_version" ] ||
    fail "after the upgrade the installed versions are: $(installed_versions | tr '\n' ' ')"
[ -f "$program/brelion.exe" ] && [ "$(reg_default 64)" = 'C:\ProgramData\Brelion2' ] ||
    fail "the upgrade lost the program or the key"
[ "$(wc -l <"$calls")" = 3 ] || fail "the upgrade set the permissions again"
echo "installer: the upgrade to $newer_version keeps the journal and the run record byte for byte"

# The older package again is refused and changes nothing.
wine_as wine msiexec /i 'Z:'"${run//\//\\}"'\brelion2.msi' /qn </dev/null >/dev/null 2>&1 &&
    fail "the older package installed over the newer one"
[ "$(installed_versions)" = "$newer_version" ] && [ -f "$program/brelion.exe" ] && kept ||
    fail "the refused older package changed the installation"
echo "installer: the older package is refused over the newer one"

# 4. Removal leaves the journal and the run record alone.
msiexec /x 'Z:'"${newer//\//\\}"
[ ! -e "$program" ] || fail "the program folder is left: $(find "$program" | head)"
left="$(cd "$data" && find . -mindepth 1 | sed 's|^\./||' | sort | tr '\n' ' ')"
[ "$left" = "brelion-runs.jsonl brelion.log " ] ||
    fail "the installation folder holds more than the journal and the run record: $left"
kept || fail "removal changed the journal or the run record"
wine_as wine reg query 'HKLM\SOFTWARE\Brelion2' /reg:64 </dev/null >/dev/null 2>&1 &&
    fail "removal left the key HKLM\\SOFTWARE\\Brelion2"
ls "$menu"/*Брелион* >/dev/null 2>&1 && fail "removal left Start menu entries: $(ls "$menu")"
[ -z "$(installed_versions)" ] || fail "removal left the product registered"
echo "installer: removal leaves only the journal and the run record"
