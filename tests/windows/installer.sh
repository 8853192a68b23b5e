#!/usr/bin/env bash
# The Windows installer under Wine, in a Wine prefix made for this run:
#
#   installer.sh MSI PROGRAM_FOLDER
#
# MSI is the package scripts/package-windows made from PROGRAM_FOLDER; a newer package of the same
# folder is made here for the upgrade. Run as root, everything runs as the user nobody.
#
# Checked: on a Windows older than the programs need the package is refused with its Russian
# message; "msiexec /i MSI /qn" puts every file of the folder, byte for byte, into
# %ProgramFiles%\Brelion2 and the pictures into %ProgramData%\Brelion2 beside an empty journal and
# run record; the installation key's default value names that folder in the 64-bit registry view
# (and nothing in the 32-bit one); the Start menu holds both entries under their Russian names,
# pointing at the installed programs; icacls is called once on the folder and once on each of the
# two files to set their permissions. The trainer started from its Start menu entry takes a pupil
# through an exercise in its real windows and writes the run into that journal. A rebuild of the
# same version replaces the installed one (one product stays). An administrator then points the
# key at a folder of their own and moves the files there: installing a newer package keeps the key,
# puts the pictures there, keeps both files byte for byte, sets no permission again and leaves one
# product installed, and the older package is then refused; "msiexec /x /qn" removes the program,
# the pictures and the entries and leaves the key and the two files alone; installing again keeps
# them and sets no permission on them. Without the key, DATAFOLDER=... names the folder of the
# pictures and the files, the key's value and what icacls is called on.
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
wine_as_wine() {
    wine_as wine "$@"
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

# A display of our own for the trainer's windows.
start_display
wine_env+=(DISPLAY=":$display")
export DISPLAY=":$display"

mkdir -p "$run/home"
[ ${#as_user[@]} -gt 0 ] && chown -R nobody:nogroup "$run"
# Makes the Wine prefix $prefix, with the icacls recorder.
boot_prefix() {
    if ! wine_as wineboot -i </dev/null >"$run/wineboot.log" 2>&1; then
        cat "$run/wineboot.log" >&2
        fail "could not make a Wine prefix"
    fi
    wine_as cp "$run/icacls.exe" "$prefix/drive_c/windows/system32/icacls.exe"
    # Wine 8.0 says it is Windows 7 unless told otherwise.
    wine_as wine winecfg /v win10 </dev/null >/dev/null 2>&1 || fail "could not make the prefix Windows 10"
    windows_map_fonts wine_as_wine || fail "could not map the windows' fonts"
}
boot_prefix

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

# How many of our products Windows lists as installed.
installed_products() {
    wine_as wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s \
        </dev/null 2>/dev/null | tr -d '\r' | grep -cE 'Publisher +REG_SZ +Brelion 2\.0 developers$'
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

# 0. An older Windows than the programs run on is refused, with the installation untouched.
windows_key='HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion'
build="$(wine_as wine reg query "$windows_key" /v CurrentBuildNumber /reg:64 </dev/null 2>/dev/null |
    tr -d '\r' | sed -nE 's/^ +CurrentBuildNumber +REG_SZ +//p')"
[ "$build" -ge "$BRELION_WINDOWS_MIN_BUILD" ] || fail "this Wine says it is Windows build \"$build\""
wine_as wine reg add "$windows_key" /v CurrentBuildNumber /d 9600 /f /reg:64 </dev/null >/dev/null 2>&1
wine_as wine msiexec /i 'Z:'"${run//\//\\}"'\brelion2.msi' /qn /l*v 'Z:'"${run//\//\\}"'\old-windows.log' \
    </dev/null >/dev/null 2>&1 && fail "the package installed on Windows 8.1 (build 9600)"
[ ! -e "$program" ] && [ -z "$(reg_default 64)" ] || fail "the refused package changed the computer"
# Wine shows the refusal's text in the UI only: it is read from the package.
grep -qF "WINDOWSBUILD = 9600" "$run/old-windows.log" ||
    fail "the package did not read the Windows build: $(grep -a WINDOWSBUILD "$run/old-windows.log")"
msiinfo export "$msi" LaunchCondition | grep -qF \
    "WINDOWSBUILD >= $BRELION_WINDOWS_MIN_BUILD"$'\t'"Брелион 2.0 работает в Windows 10 версии 1703 и новее" ||
    fail "the package's launch condition lacks the build or its Russian text"
wine_as wine reg add "$windows_key" /v CurrentBuildNumber /d "$build" /f /reg:64 </dev/null >/dev/null 2>&1
echo "installer: Windows 8.1 (build 9600) is refused with the Russian message; this Wine is build $build"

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
# permission_calls FOLDER: the icacls calls that set the permissions of the installation folder
# FOLDER (a Windows path) and of the two files in it, once they exist.
permission_calls() {
    local folder_grants='/inheritance:r /grant:r *S-1-5-18:(OI)(CI)(F) *S-1-5-32-544:(OI)(CI)(F) *S-1-5-32-545:(OI)(CI)(RX) [exists]'
    local grants='/inheritance:r /grant:r *S-1-5-18:(F) *S-1-5-32-544:(F) *S-1-5-32-545:(R,AD) [exists]'
    printf '%s%s %s\n' "$1" "" "$folder_grants" "$1" '\brelion.log' "$grants" \
        "$1" '\brelion-runs.jsonl' "$grants"
}
expected_calls="$(permission_calls 'C:\ProgramData\Brelion2')"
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

# 3. A rebuild of the same version replaces the installed one.
[ -s "$record" ] || fail "the trainer wrote nothing into the run record"
cp "$journal" "$run/journal-before"
cp "$record" "$run/record-before"
# kept [FOLDER]: the journal and the run record in FOLDER (the installation folder) are as they
# were before the upgrades.
kept() {
    local folder="${1:-$data}"
    cmp -s "$run/journal-before" "$folder/brelion.log" &&
        cmp -s "$run/record-before" "$folder/brelion-runs.jsonl"
}
rebuilt="$(BRELION_MSI_VERSION="$version" "$BRELION_ROOT/scripts/package-windows" "$folder" \
    "$run/rebuilt" | tail -n 1)"
msiexec /i 'Z:'"${rebuilt//\//\\}"
[ "$(installed_versions)" = "$version" ] && [ "$(installed_products)" = 1 ] ||
    fail "a rebuild of $version installed beside it: $(installed_versions | tr '\n' ' ')"
kept && [ -f "$program/brelion.exe" ] || fail "the rebuild lost the journal or the program"
[ "$(wc -l <"$calls")" = 3 ] || fail "the rebuild set the permissions again"
echo "installer: a rebuild of $version replaces the installed one"

# 4. The administrator points the key at a folder of their own (a share, in a lab) and moves the
# files there; the upgrade keeps the key and the files, and installs the pictures there.
share='C:\Lab\Brelion2'
share_dir="$drive_c/Lab/Brelion2"
wine_as mkdir -p "$share_dir"
wine_as cp -p "$journal" "$record" "$share_dir/"
wine_as wine reg add 'HKLM\SOFTWARE\Brelion2' /ve /d "$share" /f /reg:64 </dev/null >/dev/null 2>&1 ||
    fail "could not point the key at $share"
msiexec /i 'Z:'"${newer//\//\\}"
kept "$share_dir" || fail "the upgrade changed the journal or the run record in $share"
kept || fail "the upgrade changed the journal or the run record left in C:\ProgramData\Brelion2"
[ "$(installed_versions)" = "$newer_version" ] ||
    fail "after the upgrade the installed versions are: $(installed_versions | tr '\n' ' ')"
[ -f "$program/brelion.exe" ] && [ "$(reg_default 64)" = "$share" ] ||
    fail "the upgrade lost the program or changed the key to \"$(reg_default 64)\""
[ "$(find "$share_dir"/SC[123] -type f -name 'sc[123][1-8].bmp' | wc -l)" = 24 ] ||
    fail "the upgrade did not put the pictures where the key points"
[ "$(wc -l <"$calls")" = 3 ] || fail "the upgrade set the permissions again: $(cat "$calls")"
echo "installer: the upgrade to $newer_version keeps the key pointing at $share and the files byte for byte"

# The older package again is refused and changes nothing.
wine_as wine msiexec /i 'Z:'"${run//\//\\}"'\brelion2.msi' /qn </dev/null >/dev/null 2>&1 &&
    fail "the older package installed over the newer one"
[ "$(installed_versions)" = "$newer_version" ] && [ -f "$program/brelion.exe" ] && kept "$share_dir" ||
    fail "the refused older package changed the installation"
echo "installer: the older package is refused over the newer one"

# 5. Removal leaves the key, the journal and the run record alone.
msiexec /x 'Z:'"${newer//\//\\}"
[ ! -e "$program" ] || fail "the program folder is left: $(find "$program" | head)"
for dir in "$data" "$share_dir"; do
    left="$(cd "$dir" && find . -mindepth 1 | sed 's|^\./||' | sort | tr '\n' ' ')"
    [ "$left" = "brelion-runs.jsonl brelion.log " ] ||
        fail "$dir holds more than the journal and the run record: $left"
done
kept "$share_dir" && kept || fail "removal changed the journal or the run record"
[ "$(reg_default 64)" = "$share" ] || fail "removal changed the key to \"$(reg_default 64)\""
ls "$menu"/*Брелион* >/dev/null 2>&1 && fail "removal left Start menu entries: $(ls "$menu")"
[ -z "$(installed_versions)" ] || fail "removal left the product registered"
echo "installer: removal leaves only the key, the journal and the run record"

# 6. Installing again after the removal finds the kept files where the key points and leaves
# their permissions, which the administrator may have changed, alone.
msiexec /i 'Z:'"${newer//\//\\}"
kept "$share_dir" && [ "$(reg_default 64)" = "$share" ] ||
    fail "installing again changed the key or the kept files"
[ "$(wc -l <"$calls")" = 3 ] || fail "installing again set the kept files' permissions: $(cat "$calls")"
msiexec /x 'Z:'"${newer//\//\\}"
echo "installer: installing again over the kept files sets no permission on them"

# 7. On a computer without an earlier installation, DATAFOLDER names the installation folder, the
# key and what icacls is called on.
wine_as wineserver -k >/dev/null 2>&1 || true
prefix="$run/prefix2"
wine_env=("${wine_env[@]/#WINEPREFIX=*/WINEPREFIX=$prefix}")
boot_prefix
drive_c="$prefix/drive_c"
calls="$drive_c/icacls-calls.txt"
chosen='C:\School lab\Brelion'
chosen_dir="$drive_c/School lab/Brelion"
msiexec /i 'Z:'"${newer//\//\\}" "DATAFOLDER=$chosen"
[ "$(reg_default 64)" = "$chosen" ] || fail "with DATAFOLDER the key names \"$(reg_default 64)\""
[ "$(find "$chosen_dir"/SC[123] -type f -name 'sc[123][1-8].bmp' | wc -l)" = 24 ] ||
    fail "with DATAFOLDER the pictures are not in $chosen"
for file in brelion.log brelion-runs.jsonl; do
    [ -f "$chosen_dir/$file" ] && [ ! -s "$chosen_dir/$file" ] || fail "no empty $file in $chosen"
done
[ "$(tr -d '\r' <"$calls")" = "$(permission_calls "$chosen")" ] ||
    fail "with DATAFOLDER icacls was called: $(cat "$calls")"
[ ! -e "$drive_c/ProgramData/Brelion2" ] || fail "with DATAFOLDER %ProgramData%\\Brelion2 was made"
echo "installer: DATAFOLDER=$chosen names the folder, the key and the permissions"
