# The Windows program: the cross-build of the trainer against Qt for Windows, the Wine it runs
# under here, and the program folder it is deployed as. Source it after lib.sh, do not run it.

BRELION_MINGW=x86_64-w64-mingw32

# Runs a command, and every Wine process it starts, with the address space laid out without
# randomisation. Wine 8.0 maps Windows' shared user data page at its fixed address 0x7ffe0000 in
# every new process, and Linux puts the heap of Wine's loader anywhere in the gigabyte above the
# loader, which lies just below that page: about once in 7,700 starts the heap covers the page and
# the process dies before it runs ("failed to map the shared user data"), its CreateProcess
# failing with ERROR_INTERNAL_ERROR. Without randomisation the heap always lies 48 MB below it.
BRELION_WINE_LAYOUT=(setarch "$(uname -m)" --addr-no-randomize)

# windows_qt: Qt for Windows from its cache, built first when missing; prints its folder.
windows_qt() {
    "$BRELION_ROOT/scripts/build-qt-windows" | tail -n 1
}

# windows_wine_wrapper FILE QT PREFIX_ROOT: writes a program that runs a Windows program under
# Wine with Qt's DLLs on its path, in a Wine prefix of the calling user's own below PREFIX_ROOT
# (Wine refuses a prefix another user owns), or below $BRELION_WINE_HOMES when set. With
# BRELION_WINE_USER set, root runs it as that user instead, as a pupil's account would be: root
# ignores the read-only attribute.
windows_wine_wrapper() {
    local file="$1" qt="$2" root dir path="" name
    root="$(realpath -m "$3")"
    # Qt's DLLs and the compiler's run time DLLs, as Windows paths on drive Z:, Wine's view of /.
    for dir in "$qt/bin" $(for name in libstdc++-6.dll libwinpthread-1.dll; do
        dirname "$(realpath "$(windows_find_dll "$name" "$qt")")"
    done); do
        path+="${path:+;}Z:${dir//\//\\}"
    done
    cat >"$file" <<EOF
#!/bin/sh
set -e
as=""
if [ -n "\${BRELION_WINE_USER:-}" ] && [ "\$(id -u)" -eq 0 ]; then
    as="setpriv --reuid=\$BRELION_WINE_USER --regid=\$(id -g "\$BRELION_WINE_USER") --clear-groups"
    user="\$BRELION_WINE_USER"
else
    user="\$(id -un)"
fi
home="\${BRELION_WINE_HOMES:-$root}/\$user"
exec ${BRELION_WINE_LAYOUT[*]} \$as env HOME="\$home" WINEPREFIX="\$home/prefix" WINEDEBUG=\${WINEDEBUG:--all} WINEPATH='$path' \\
    WINEDLLOVERRIDES="mscoree,mshtml=" wine "\$@"
EOF
    chmod +x "$file"
}

# windows_wine_boot WRAPPER PREFIX_ROOT [USER]: makes the Wine prefix that the wrapper uses (as
# USER when given), with the windows' fonts mapped.
windows_wine_boot() {
    local wrapper="$1" root="$2" user="${3:-}" home log
    home="$root/${user:-$(id -un)}"
    log="$home/wineboot.log"
    if [ ! -d "$home/prefix" ]; then
        mkdir -p "$home"
        [ -n "$user" ] && chown "$user:$(id -gn "$user")" "$home"
        if ! BRELION_WINE_HOMES="$root" BRELION_WINE_USER="$user" "$wrapper" wineboot -i </dev/null >"$log" 2>&1; then
            cat "$log" >&2
            echo "wine: could not make a Wine prefix" >&2
            return 1
        fi
    fi
    BRELION_WINE_HOMES="$root" BRELION_WINE_USER="$user" windows_map_fonts "$wrapper"
}

# windows_stop_wineserver PREFIX_ROOT [USER]: ends the wineserver of the prefix that
# windows_wine_boot made (as USER when given), and every Windows program in it, and waits for
# them; wineserver is no Windows program, so not for the wrapper.
windows_stop_wineserver() {
    local root="$1" user="${2:-}" as=()
    [ -n "$user" ] && as=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups)
    "${as[@]}" env WINEPREFIX="$root/${user:-$(id -un)}/prefix" wineserver -k >/dev/null 2>&1 || true
    "${as[@]}" env WINEPREFIX="$root/${user:-$(id -un)}/prefix" wineserver -w >/dev/null 2>&1 || true
}

# windows_map_fonts WINE: gives Wine the trainer's windows' font "MS Sans Serif" and Wine's own
# interface font Tahoma (the teacher's window's), which it lacks, as Liberation Sans of the same
# metrics (Debian's fonts-liberation2), much as Windows maps "MS Sans Serif" to Microsoft Sans
# Serif: without them Qt falls back to a serif font (C059) and every run under Wine measures its
# text in the wrong font. Wine's own replacement list is used: Qt looks the family up among the
# fonts there are, where the FontSubstitutes key's names do not appear (with only that key, the
# windows stayed serif). WINE runs a Windows program: the wrapper, or a function that runs "wine".
windows_map_fonts() {
    local family
    for family in "MS Sans Serif" "Tahoma"; do
        "$1" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$family" /d "Liberation Sans" \
            /f </dev/null >/dev/null 2>&1 || {
            echo "wine: could not map the font $family" >&2
            return 1
        }
    done
}

# windows_configure BUILD QT WRAPPER [cmake options...]: configures the cross-build of the whole
# project against Qt for Windows; programs made at build time and the tests run under WRAPPER.
windows_configure() {
    local build="$1" qt="$2" wrapper="$3"
    shift 3
    cmake -S "$BRELION_ROOT" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$BRELION_ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DBRELION_PICTURE_FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$wrapper" "$@" >/dev/null
}

# The DLL a Windows program imports, from Qt's folder or the compiler's run time; nothing for the
# system's own DLLs.
windows_find_dll() {
    local name="$1" qt="$2" found
    found="$(find "$qt/bin" -maxdepth 1 -iname "$name" -print -quit)"
    if [ -z "$found" ]; then
        found="$("$BRELION_MINGW-g++-posix" -print-file-name="$name")"
        [ "$found" = "$name" ] && found=""
    fi
    [ -n "$found" ] && echo "$found"
    return 0
}

# windows_copy_imports DEST QT FILE...: copies into DEST every DLL the files need, and what those
# need in turn, from Qt's folder and the compiler's run time.
windows_copy_imports() {
    local dest="$1" qt="$2" file name dll
    shift 2
    local pending=("$@")
    while [ ${#pending[@]} -gt 0 ]; do
        file="${pending[0]}"
        pending=("${pending[@]:1}")
        while read -r name; do
            [ -e "$dest/$name" ] && continue
            dll="$(windows_find_dll "$name" "$qt")"
            [ -n "$dll" ] || continue
            cp "$dll" "$dest/$name"
            pending+=("$dest/$name")
        done < <("$BRELION_MINGW-objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
    done
}

# windows_deploy BUILD QT DEST: lays out the Windows program folder in DEST (made anew):
#
#   brelion.exe, brelion-teacher.exe      the trainer and the teacher's program
#   Qt6*.dll, lib*.dll                    Qt and the mingw-w64 C and C++ run time they import
#   platforms/qwindows.dll                Qt's Windows platform plugin
#   styles/qwindowsvistastyle.dll         the native Windows look
#   translations/qt*_ru.qm                Qt's own texts in Russian, as the build laid them out
#   circuits-overview.png                 the teacher's overview sheet of every circuit
#   LiberationSans-*.ttf, -LICENSE.txt    the font of the teacher's PDFs, with its licence
#   SC1, SC2, SC3                         the circuit pictures
#
# The folder is an installation folder as it stands: the registry key names it, and the journal
# brelion.log is made in it on the first run.
windows_deploy() {
    local build="$1" qt="$2" dest="$3"
    rm -rf "$dest"
    mkdir -p "$dest/platforms" "$dest/styles"
    cp "$build/app/brelion.exe" "$build/teacher/brelion-teacher.exe" "$dest/"
    cp "$qt/plugins/platforms/qwindows.dll" "$dest/platforms/"
    cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$dest/styles/"
    cp -r "$build/pictures/." "$dest/"
    cp "$build/circuits-overview.png" "$dest/"
    cp "$build/teacher/"LiberationSans-* "$dest/"
    cp -r "$build/app/translations" "$dest/"
    windows_copy_imports "$dest" "$qt" "$dest"/*.exe "$dest/platforms/qwindows.dll" \
        "$dest/styles/qwindowsvistastyle.dll"
    # Debugging symbols are of no use in a lab and make up most of the size.
    find "$dest" -iname '*.dll' -o -iname '*.exe' | xargs "$BRELION_MINGW-strip" --strip-unneeded
}

# The oldest Windows the programs are said to run on (README, the installer's launch condition):
# Windows 10 version 1703.
BRELION_WINDOWS_MIN_BUILD=15063

# windows_check_imports FOLDER: reads the import table of every module in FOLDER, and fails,
# naming each, when one imports a system function or DLL that packaging/windows/windows-versions.txt
# gives a build newer than BRELION_WINDOWS_MIN_BUILD. Prints the newest build an import needs.
windows_check_imports() {
    local folder="$1" module
    while IFS= read -r module; do
        "$BRELION_MINGW-objdump" -p "$module" |
            awk -v module="${module#"$folder"/}" '
                /^\tDLL Name:/ { dll = toupper($3); next }
                /^$/ { dll = "" }
                dll != "" && /^\t[0-9a-f]+\t/ { print module, dll, $NF }'
    done < <(find "$folder" -type f \( -iname '*.dll' -o -iname '*.exe' \) | sort) |
        awk -v limit="$BRELION_WINDOWS_MIN_BUILD" '
            FILENAME == ARGV[1] {
                if ($1 == "dll") dll_build[toupper($2)] = $3
                else if ($0 !~ /^#/ && NF == 2) function_build[$1] = $2
                next
            }
            {
                build = 7601
                if ($2 in dll_build) build = dll_build[$2]
                if ($3 in function_build && function_build[$3] > build) build = function_build[$3]
                if (build > newest) { newest = build; newest_import = $2 " " $3 }
                if (build > limit) { print $1 ": " $2 " " $3 " needs build " build > "/dev/stderr"; bad = 1 }
            }
            END {
                print "newest build an import needs: " newest " (" newest_import ")"
                exit bad
            }' "$BRELION_ROOT/packaging/windows/windows-versions.txt" -
}

# windows_check_resources FOLDER: fails, naming what is missing, unless both programs in FOLDER
# carry their icon, their version information with the project's version and an application
# manifest that starts them with the user's own rights, on Windows 10 and 11, aware of each
# monitor's DPI.
windows_check_resources() {
    local folder="$1" exe list manifest version want
    version="$(sed -nE 's/^project\(Brelion VERSION ([0-9.]+) .*/\1/p' "$BRELION_ROOT/CMakeLists.txt")"
    for exe in brelion.exe brelion-teacher.exe; do
        list="$(wrestool -l "$folder/$exe" 2>/dev/null)"
        for want in "type=group_icon" "type=version" "--type=24 --name=1"; do
            grep -qF -- "$want" <<<"$list" || { echo "windows: $exe has no $want resource" >&2; return 1; }
        done
        wrestool -x --raw --type=16 --name=1 "$folder/$exe" | iconv -f utf-16le -t utf-8 2>/dev/null |
            tr -d '\0' | grep -qF "$version" || { echo "windows: $exe's version is not $version" >&2; return 1; }
        manifest="$(wrestool -x --raw --type=24 --name=1 "$folder/$exe")"
        for want in 'level="asInvoker"' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' '>PerMonitorV2<'; do
            grep -qF -- "$want" <<<"$manifest" || { echo "windows: $exe's manifest lacks $want" >&2; return 1; }
        done
    done
    echo "Windows programs: both carry their icon, version $version and their manifest"
}
