#!/usr/bin/env bash
# Builds the Debian package from a fresh build folder and checks what an administrator gets:
# the files and their modes, the key file, the desktop entry and metainfo, lintian's verdict,
# the postinst's journal, and a hand installation with `cmake --install`.
#
# check_package.sh SOURCE_DIR WORK_DIR HAVE_RENDERER KEY_PATH INSTALL_DIR [cmake options...]
set -euo pipefail

source_dir="$1"
work="$2"
have_renderer="$3"
key_path="$4"
install_dir="$5"
shift 5
cmake_options=("$@")

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
check() { # check DESCRIPTION COMMAND...
    local what="$1"
    shift
    "$@" || fail "$what"
}

for tool in cmake cpack dpkg-deb dpkg-shlibdeps file desktop-file-validate appstreamcli lintian \
    chattr lsattr setpriv; do
    command -v "$tool" >/dev/null || {
        echo "FAIL: $tool is missing (scripts/test installs it)" >&2
        exit 1
    }
done

# An earlier run that stopped early may have left an append-only journal behind.
[ -d "$work" ] && find "$work" \( -name brelion.log -o -name brelion-runs.jsonl \) -type f \
    -exec chattr -a {} + 2>/dev/null || true
rm -rf "$work"
mkdir -p "$work"
build="$work/build"

# A builder with a strict umask must still produce a package whose folders pupils can enter.
umask 027

# The 24 picture files every installation holds.
pictures=()
for level in 1 2 3; do
    for n in 1 2 3 4 5 6 7 8; do
        pictures+=("SC$level/sc$level$n.bmp")
    done
done

# Until the renderer exists the pictures are stand-ins: 1 x 1 white bitmaps.
if [ "$have_renderer" != 1 ]; then
    for picture in "${pictures[@]}"; do
        mkdir -p "$build/pictures/$(dirname "$picture")"
        printf 'BM\072\000\000\000\000\000\000\000\066\000\000\000\050\000\000\000\001\000\000\000\001\000\000\000\001\000\030\000\000\000\000\000\004\000\000\000\023\013\000\000\023\013\000\000\000\000\000\000\000\000\000\000\377\377\377\000' \
            >"$build/pictures/$picture"
    done
fi

cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DBRELION_INSTALL_KEY="$key_path" -DBRELION_INSTALL_DIR="$install_dir" "${cmake_options[@]}" \
    >"$work/configure.log" || {
    cat "$work/configure.log"
    exit 1
}
cmake --build "$build" -j 4 >"$work/build.log" || {
    tail -50 "$work/build.log"
    exit 1
}
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log") || {
    cat "$work/cpack.log"
    exit 1
}

debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
    echo "FAIL: expected one package in $work/out, found: ${debs[*]}" >&2
    exit 1
}
deb="${debs[0]}"
echo "Package: $deb ($(stat -c %s "$deb") bytes)"

# --- What the package holds: every entry root's, folders 0755, files 0644, the program 0755.
listing="$work/listing.txt"
dpkg-deb -c "$deb" | awk '{ name = $6; sub(/^\./, "", name); sub(/\/$/, "", name);
    link = ($7 == "->") ? $8 : ""; print $1, $2, name, link }' >"$listing"

entry() { # entry PATH: "MODE OWNER PATH [LINK]" of PATH in the package, or nothing
    awk -v p="$1" '$3 == p' "$listing"
}
expect_entry() { # expect_entry PATH MODE [LINK]
    local line
    line="$(entry "$1")"
    [ -n "$line" ] || {
        fail "the package lacks $1"
        return
    }
    set -- "$1" "$2" "${3:-}" $line
    [ "$4" = "$2" ] || fail "$1 has mode $4, expected $2"
    [ "$5" = root/root ] || fail "$1 belongs to $5, expected root/root"
    [ "${7:-}" = "$3" ] || fail "$1 links to '${7:-}', expected '$3'"
}

expect_entry /usr/bin/brelion -rwxr-xr-x
expect_entry "$key_path" -rw-r--r--
expect_entry "$install_dir" drwxr-xr-x
expect_entry /usr/share/brelion2 drwxr-xr-x
for level in 1 2 3; do
    expect_entry "$install_dir/SC$level" lrwxrwxrwx "/usr/share/brelion2/SC$level"
    expect_entry "/usr/share/brelion2/SC$level" drwxr-xr-x
done
for picture in "${pictures[@]}"; do
    expect_entry "/usr/share/brelion2/$picture" -rw-r--r--
    # and, drawn by the renderer, the same picture for high-density screens
    [ "$have_renderer" != 1 ] || expect_entry "/usr/share/brelion2/${picture%.bmp}@2x.bmp" -rw-r--r--
done
# The teacher's sheet of every circuit, which the teacher's window opens.
[ "$have_renderer" != 1 ] || expect_entry /usr/share/doc/brelion2/circuits-overview.png -rw-r--r--
expect_entry /usr/share/applications/org.brelion.brelion2.desktop -rw-r--r--
expect_entry /usr/share/icons/hicolor/scalable/apps/org.brelion.brelion2.svg -rw-r--r--
expect_entry /usr/share/metainfo/org.brelion.brelion2.metainfo.xml -rw-r--r--
expect_entry /usr/share/doc/brelion2/copyright -rw-r--r--
expect_entry /usr/share/man/man1/brelion.1.gz -rw-r--r--

# The journal is never part of the package, or removing the package would delete it.
[ -z "$(entry "$install_dir/brelion.log")" ] || fail "the package holds the journal"
[ -z "$(entry "$install_dir/brelion-runs.jsonl")" ] || fail "the package holds the run record"
awk '$2 != "root/root" { print "FAIL: " $3 " belongs to " $2; bad = 1 }
    $1 ~ /^d/ && $1 != "drwxr-xr-x" { print "FAIL: folder " $3 " has mode " $1; bad = 1 }
    $1 ~ /^-/ && $1 !~ /^-rw[x-]r-[x-]r-[x-]$/ { print "FAIL: " $3 " has mode " $1; bad = 1 }
    END { exit bad }' "$listing" >&2 || fail "entries with a wrong owner or mode"

# --- Control data: dependencies found from the binary and the windows' font and Qt's texts, the key
# as a conffile, the postinst.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for library in libqt6widgets6 libqt6core6 libc6 fonts-liberation2 qt6-translations-l10n; do
    [[ "$depends" == *"$library "* || "$depends" == *"$library,"* || "$depends" == *"$library" ]] ||
        fail "Depends lacks $library"
done
control="$work/control"
dpkg-deb -e "$deb" "$control"
[ "$(cat "$control/conffiles")" = "$key_path" ] || fail "conffiles is not the key file alone"
[ "$(stat -c %a "$control/postinst")" = 755 ] || fail "postinst is not executable"

# --- The extracted files.
root="$work/root"
dpkg-deb -x "$deb" "$root"

# The key's content is the installation folder, one line, byte for byte.
printf '%s\n' "$install_dir" | cmp -s - "$root$key_path" ||
    fail "the key file holds '$(cat "$root$key_path")', expected '$install_dir'"
# The program reads the key file that the package installs.
grep -aqF "$key_path" "$root/usr/bin/brelion" ||
    fail "the program was built for another key file than $key_path"

for picture in "${pictures[@]}"; do
    [ "$(head -c 2 "$root/usr/share/brelion2/$picture")" = BM ] ||
        fail "$picture is not a bitmap"
done

desktop="$root/usr/share/applications/org.brelion.brelion2.desktop"
check "desktop-file-validate" desktop-file-validate "$desktop"
desktop_key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(desktop_key Exec)" = brelion ] || fail "the desktop entry does not start brelion"
[ "$(desktop_key Icon)" = org.brelion.brelion2 ] || fail "the desktop entry names another icon"
[[ ";$(desktop_key Categories)" == *";Education;"* ]] || fail "the desktop entry is not in Education"
desktop_key 'Name\[ru\]' | grep -qP '\p{Cyrillic}' || fail "the desktop entry has no Russian name"
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/org.brelion.brelion2.svg" ||
    fail "the icon is not an SVG picture"

metainfo="$root/usr/share/metainfo/org.brelion.brelion2.metainfo.xml"
check "appstreamcli validate" appstreamcli validate --no-net "$metainfo"
grep -q '<launchable type="desktop-id">org.brelion.brelion2.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not launch the desktop entry"

# --- lintian: warnings are listed, errors fail.
lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
sed 's/^/lintian: /' "$work/lintian.txt"
if grep -q '^E:' "$work/lintian.txt"; then
    fail "lintian reports errors"
fi

# --- The postinst makes a journal every pupil can append to, and never touches an existing one.
# Its folders are open to all, so that a pupil's account can reach the journal; a journal made
# append-only keeps the attribute until the end of the test, which removes it to clean up.
fake_root="$work/dpkg-root"
(umask 022 && mkdir -p "$fake_root$install_dir")
chmod go+rx "$work" "$fake_root"
journal="$fake_root$install_dir/brelion.log"
record="$fake_root$install_dir/brelion-runs.jsonl"
unprotect() {
    for file in "$@"; do
        [ -f "$file" ] && chattr -a "$file" 2>/dev/null || true
    done
}
trap 'unprotect "$journal" "$record" "$work/no-attribute$install_dir/brelion.log" \
    "$work/no-attribute$install_dir/brelion-runs.jsonl"' EXIT
as_pupil() { # as_pupil COMMAND...: runs COMMAND as the unprivileged user nobody
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
    else
        "$@"
    fi
}
DPKG_ROOT="$fake_root" sh "$control/postinst" configure >"$work/postinst.log" 2>&1 ||
    fail "postinst configure failed: $(cat "$work/postinst.log")"
sed 's/^/postinst: /' "$work/postinst.log"
if [ -f "$journal" ]; then
    [ "$(stat -c '%a %s' "$journal")" = "666 0" ] ||
        fail "the new journal has mode and size $(stat -c '%a %s' "$journal"), expected 666 0"
else
    fail "postinst made no journal"
fi
[ "$(stat -c '%a %s' "$record" 2>&1)" = "666 0" ] ||
    fail "the new run record is '$(stat -c '%a %s' "$record" 2>&1)', expected 666 0"
if lsattr -d "$journal" 2>/dev/null | awk '{ exit $1 !~ /a/ }'; then
    echo "The new journal is append-only: $(lsattr -d "$journal")"
    printf 'pupil\r\n' | as_pupil sh -c 'cat >>"$1"' sh "$journal" ||
        fail "a pupil cannot append to the append-only journal"
    as_pupil truncate -s 0 "$journal" 2>/dev/null && fail "a pupil truncated the journal"
    as_pupil sh -c ': >"$1"' sh "$journal" 2>/dev/null && fail "a pupil emptied the journal"
    as_pupil dd if=/dev/zero of="$journal" bs=1 count=1 conv=notrunc status=none 2>/dev/null &&
        fail "a pupil wrote over the journal's first byte"
    [ "$(cat "$journal")" = $'pupil\r' ] || fail "the journal holds '$(cat "$journal")'"
    echo "A pupil's append went through; truncate, emptying and writing in place were refused."
    chattr -a "$journal"
else
    grep -q 'could not be made append-only: .' "$work/postinst.log" ||
        fail "the journal is not append-only and postinst gave no reason"
fi

# A file system without the attribute: postinst still makes the journal and says why it is not
# protected.
fake_bin="$work/fake-bin"
mkdir -p "$fake_bin" "$work/no-attribute$install_dir"
printf '#!/bin/sh\necho "chattr: Operation not supported while setting flags on $2" >&2\nexit 1\n' \
    >"$fake_bin/chattr"
chmod +x "$fake_bin/chattr"
PATH="$fake_bin:$PATH" DPKG_ROOT="$work/no-attribute" sh "$control/postinst" configure \
    >"$work/postinst-no-attribute.log" 2>&1 || fail "postinst failed where chattr +a is refused"
[ "$(stat -c '%a %s' "$work/no-attribute$install_dir/brelion.log" 2>&1)" = "666 0" ] ||
    fail "without the attribute, postinst made no journal every pupil can append to"
grep -q 'could not be made append-only: chattr: Operation not supported' \
    "$work/postinst-no-attribute.log" || fail "postinst does not say why the journal is not append-only"

printf 'kept\r\n' >"$journal"
chmod 0662 "$journal"
DPKG_ROOT="$fake_root" sh "$control/postinst" configure 2.0.0-1 || fail "postinst upgrade failed"
[ "$(stat -c %a "$journal")" = 662 ] || fail "an upgrade changed the journal's mode"
[ "$(cat "$journal")" = $'kept\r' ] || fail "an upgrade changed the journal's content"
lsattr -d "$journal" 2>/dev/null | awk '{ exit $1 ~ /a/ }' ||
    fail "an upgrade made an existing journal append-only"

# --- A hand installation (no DESTDIR) into a folder of its own: it makes the journal itself and
# links the picture folders into its own prefix.
hand="$work/hand"
cmake -S "$source_dir" -B "$build" -DCMAKE_INSTALL_PREFIX="$hand/usr" \
    -DBRELION_INSTALL_KEY="$hand/etc/brelion2/installdir" \
    -DBRELION_INSTALL_DIR="$hand/var/lib/brelion2" >>"$work/configure.log"
cmake --build "$build" -j 4 >>"$work/build.log"
cmake --install "$build" >"$work/install.log"
hand_journal="$hand/var/lib/brelion2/brelion.log"
[ "$(stat -c '%a %s' "$hand_journal" 2>/dev/null)" = "666 0" ] ||
    fail "the hand installation's journal is '$(stat -c '%a %s' "$hand_journal" 2>&1)', expected 666 0"
[ "$(stat -c '%a %s' "$hand/var/lib/brelion2/brelion-runs.jsonl" 2>/dev/null)" = "666 0" ] ||
    fail "the hand installation has no run record every pupil can append to"
printf '%s\n' "$hand/var/lib/brelion2" | cmp -s - "$hand/etc/brelion2/installdir" ||
    fail "the hand installation's key does not name its installation folder"
for picture in "${pictures[@]}"; do
    [ -f "$hand/var/lib/brelion2/$picture" ] || fail "the hand installation cannot reach $picture"
done
for folder in "$hand/usr/share/brelion2" "$hand/var/lib/brelion2" "$hand/etc/brelion2"; do
    [ "$(stat -c %a "$folder")" = 755 ] || fail "$folder has mode $(stat -c %a "$folder")"
done
# Installing again keeps the journal and a picture folder the administrator put in place of a link.
printf 'kept\r\n' >"$hand_journal"
rm "$hand/var/lib/brelion2/SC2"
mkdir "$hand/var/lib/brelion2/SC2"
printf 'own' >"$hand/var/lib/brelion2/SC2/sc21.bmp"
cmake --install "$build" >>"$work/install.log"
[ "$(cat "$hand_journal")" = $'kept\r' ] || fail "installing again changed the journal"
[ "$(cat "$hand/var/lib/brelion2/SC2/sc21.bmp" 2>&1)" = own ] ||
    fail "installing again replaced the administrator's picture folder"
[ -L "$hand/var/lib/brelion2/SC1" ] || fail "installing again lost the link SC1"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "The package and the hand installation hold what they should."
