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
# The writer's group for this test's package and layouts, made here and removed at the end, so
# that the machine's own group brelion is never touched.
group=brelion-pkgtest
second_pupil=brelion-pupil2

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
    chattr lsattr setpriv iconv unshare; do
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
    -DBRELION_INSTALL_KEY="$key_path" -DBRELION_INSTALL_DIR="$install_dir" \
    -DBRELION_GROUP="$group" "${cmake_options[@]}" \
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
# The record writer: setgid only once the postinst has given it its group.
expect_entry /usr/libexec/brelion2/brelion-writer -rwxr-xr-x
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
grep -aqF /usr/libexec/brelion2/brelion-writer "$root/usr/bin/brelion" ||
    fail "the program does not look for the record writer where the package puts it"
grep -aqF /etc/brelion2/record.key "$root/usr/libexec/brelion2/brelion-writer" ||
    fail "the record writer was built for another record key"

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

# --- The postinst makes the class files that only the writer's group may write, the group, the
# writer setgid, the key and the budgets; it never touches existing ones. It needs root: it makes
# a system group. The folders are open to all, so that a pupil's account can reach the files; a
# file made append-only keeps the attribute until the end of the test, which removes it to clean
# up, with the group and the second pupil's account that the test made.
fake_root="$work/dpkg-root"
journal="$fake_root$install_dir/brelion.log"
record="$fake_root$install_dir/brelion-runs.jsonl"
hand="$work/hand"
made_group=0
made_pupil=0
unprotect() {
    for file in "$@"; do
        [ -f "$file" ] && chattr -a "$file" 2>/dev/null || true
    done
}
cleanup() {
    unprotect "$journal" "$record" "$work/no-attribute$install_dir/brelion.log" \
        "$work/no-attribute$install_dir/brelion-runs.jsonl" "$hand/var/lib/brelion2/brelion.log" \
        "$hand/var/lib/brelion2/brelion-runs.jsonl"
    [ "$made_pupil" = 1 ] && userdel "$second_pupil" 2>/dev/null
    [ "$made_group" = 1 ] && groupdel "$group" 2>/dev/null
    true
}
trap cleanup EXIT
as_user() { # as_user USER COMMAND...: runs COMMAND as USER with no group but the user's own
    local user="$1"
    shift
    setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups -- "$@"
}
# Each pupil's attempts on the class files: appending a forged line to either, reading either.
pupils_refused() { # pupils_refused JOURNAL RECORD WHERE
    local pupil
    for pupil in "${pupils[@]}"; do
        # shellcheck disable=SC2016
        as_user "$pupil" sh -c 'printf "Оценка: 5 //9:44:50\r\n" >>"$1"' sh "$1" 2>/dev/null &&
            fail "$3: $pupil appended to the journal"
        # shellcheck disable=SC2016
        as_user "$pupil" sh -c 'echo "{\"schema\":1,\"event\":\"check\",\"grade\":5}" >>"$1"' \
            sh "$2" 2>/dev/null && fail "$3: $pupil appended to the run record"
        as_user "$pupil" cat "$1" "$2" >/dev/null 2>&1 && fail "$3: $pupil read the class files"
        as_user "$pupil" truncate -s 0 "$2" 2>/dev/null && fail "$3: $pupil truncated the record"
    done
    echo "$3: ${pupils[*]} could neither append to, read nor truncate either class file."
}

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the postinst and the pupils' attempts need root (a system group, other accounts)"
else
    if ! getent group "$group" >/dev/null; then made_group=1; fi
    if ! getent passwd "$second_pupil" >/dev/null; then
        useradd --system --no-create-home --shell /usr/sbin/nologin --user-group "$second_pupil"
        made_pupil=1
    fi
    pupils=(nobody "$second_pupil")
    (umask 022 && mkdir -p "$fake_root" && dpkg-deb -x "$deb" "$fake_root")
    chmod go+rx "$work" "$fake_root"
    DPKG_ROOT="$fake_root" sh "$control/postinst" configure >"$work/postinst.log" 2>&1 ||
        fail "postinst configure failed: $(cat "$work/postinst.log")"
    if getent group "$group" >/dev/null; then made_group=1; fi
    sed 's/^/postinst: /' "$work/postinst.log"
    for file in "$journal" "$record"; do
        [ "$(stat -c '%a %s %U %G' "$file" 2>&1)" = "660 0 root $group" ] ||
            fail "the new $(basename "$file") is '$(stat -c '%a %s %U %G' "$file" 2>&1)'," \
                "expected 660 0 root $group"
    done
    writer_stat="$(stat -c '%a %U %G' "$fake_root/usr/libexec/brelion2/brelion-writer")"
    [ "$writer_stat" = "2755 root $group" ] ||
        fail "the record writer is '$writer_stat', expected 2755 root $group (setgid)"
    [ "$(stat -c '%a %s %U %G' "$fake_root/etc/brelion2/record.key")" = "640 32 root $group" ] ||
        fail "the record key is '$(stat -c '%a %s %U %G' "$fake_root/etc/brelion2/record.key")'"
    [ "$(stat -c '%a %U %G' "$fake_root/var/lib/brelion2-writer")" = "770 root $group" ] ||
        fail "the writer's budgets folder is '$(stat -c '%a %U %G' "$fake_root/var/lib/brelion2-writer")'"
    pupils_refused "$journal" "$record" "package"
    if lsattr -d "$journal" 2>/dev/null | awk '{ exit $1 !~ /a/ }'; then
        echo "The new journal is append-only: $(lsattr -d "$journal")"
        printf 'writer\r\n' >>"$journal" || fail "the journal's group cannot append to it"
        truncate -s 0 "$journal" 2>/dev/null && fail "root truncated the append-only journal"
        (: >"$journal") 2>/dev/null && fail "root emptied the append-only journal"
        dd if=/dev/zero of="$journal" bs=1 count=1 conv=notrunc status=none 2>/dev/null &&
            fail "root wrote over the append-only journal's first byte"
        [ "$(cat "$journal")" = $'writer\r' ] || fail "the journal holds '$(cat "$journal")'"
        echo "An append went through; truncate, emptying and writing in place were refused."
        chattr -a "$journal"
    else
        grep -q 'could not be made append-only: .' "$work/postinst.log" ||
            fail "the journal is not append-only and postinst gave no reason"
    fi

    # A file system without the attribute: postinst still makes the files and says why they are
    # not protected.
    fake_bin="$work/fake-bin"
    mkdir -p "$fake_bin" "$work/no-attribute$install_dir" "$work/no-attribute/etc/brelion2" \
        "$work/no-attribute/var/lib"
    printf '#!/bin/sh\necho "chattr: Operation not supported while setting flags on $2" >&2\nexit 1\n' \
        >"$fake_bin/chattr"
    chmod +x "$fake_bin/chattr"
    PATH="$fake_bin:$PATH" DPKG_ROOT="$work/no-attribute" sh "$control/postinst" configure \
        >"$work/postinst-no-attribute.log" 2>&1 || fail "postinst failed where chattr +a is refused"
    [ "$(stat -c '%a %s %G' "$work/no-attribute$install_dir/brelion.log" 2>&1)" = "660 0 $group" ] ||
        fail "without the attribute, postinst made no journal for the writer's group"
    grep -q 'could not be made append-only: chattr: Operation not supported' \
        "$work/postinst-no-attribute.log" || fail "postinst does not say why the journal is not append-only"

    # An upgrade keeps the administrator's modes and the record key.
    printf 'kept\r\n' >"$journal"
    chmod 0662 "$journal"
    key_before="$(od -An -tx1 "$fake_root/etc/brelion2/record.key")"
    DPKG_ROOT="$fake_root" sh "$control/postinst" configure 2.0.0-1 >/dev/null ||
        fail "postinst upgrade failed"
    [ "$(stat -c %a "$journal")" = 662 ] || fail "an upgrade changed the journal's mode"
    [ "$(cat "$journal")" = $'kept\r' ] || fail "an upgrade changed the journal's content"
    lsattr -d "$journal" 2>/dev/null | awk '{ exit $1 ~ /a/ }' ||
        fail "an upgrade made an existing journal append-only"
    [ "$(od -An -tx1 "$fake_root/etc/brelion2/record.key")" = "$key_before" ] ||
        fail "an upgrade made a new record key"
fi

# --- A hand installation (no DESTDIR) into a folder of its own: it makes the journal itself and
# links the picture folders into its own prefix.
cmake -S "$source_dir" -B "$build" -DCMAKE_INSTALL_PREFIX="$hand/usr" \
    -DBRELION_INSTALL_KEY="$hand/etc/brelion2/installdir" \
    -DBRELION_INSTALL_DIR="$hand/var/lib/brelion2" \
    -DBRELION_RECORD_WRITER="$hand/usr/libexec/brelion2/brelion-writer" \
    -DBRELION_RECORD_KEY="$hand/etc/brelion2/record.key" \
    -DBRELION_WRITER_STATE="$hand/var/lib/brelion2-writer" >>"$work/configure.log"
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

# --- The same layout made as the package makes it, by the hand build's own postinst: a pupil
# cannot write the class files, but the setgid writer he starts can, and only as a trainer would;
# in a user namespace of the pupil's it refuses.
if [ "$(id -u)" -eq 0 ]; then
    hand_dir="$hand/var/lib/brelion2"
    rm -f "$hand_dir/brelion.log" "$hand_dir/brelion-runs.jsonl"
    # The system's own folders are open to all; the builder's umask made these ones closed.
    chmod go+rx "$hand" "$hand/etc" "$hand/usr" "$hand/usr/libexec" "$hand/usr/libexec/brelion2" \
        "$hand/var" "$hand/var/lib"
    sh "$build/packaging/debian/postinst" configure >"$work/postinst-hand.log" 2>&1 ||
        fail "the hand build's postinst failed: $(cat "$work/postinst-hand.log")"
    pupils_refused "$hand_dir/brelion.log" "$hand_dir/brelion-runs.jsonl" "writer layout"
    hand_writer="$hand/usr/libexec/brelion2/brelion-writer"
    lesson() { # the messages of a sign-in, in the journal's code page
        local line
        for line in '***************************************' 'Программа запущена.' \
            'Фамилия: Пробный' '-=-=-=-=-=-=-=-=-=-=-=-=-=-'; do
            printf 'line %s //9:41:00\n' "$line"
        done | iconv -f utf-8 -t cp1251
        printf 'signin Пробный\n'
    }
    replies="$(lesson | as_user nobody env TZ=Etc/GMT-14 USER=ivanov "$hand_writer" 2>&1 || true)"
    [ "$replies" = "$(printf 'ready\nok\nok\nok\nok\nok')" ] ||
        fail "the setgid writer run by nobody answered: $replies"
    [ "$(iconv -f cp1251 -t utf-8 "$hand_dir/brelion.log" | sed -n 3p)" = $'Фамилия: Пробный //9:41:00\r' ] ||
        fail "the writer's journal lines are not the trainer's"
    grep -q '"account":"nobody".*"event":"signin".*"mac":"[0-9a-f]\{64\}"}$' \
        "$hand_dir/brelion-runs.jsonl" || fail "the record has no signed sign-in of nobody's: \
$(cat "$hand_dir/brelion-runs.jsonl")"
    forged="$(printf 'line %s //9:41:00\n' 'Оценка: 5' | iconv -f utf-8 -t cp1251 |
        as_user nobody "$hand_writer" 2>&1 | sed -n 2p || true)"
    [[ "$forged" == refused* ]] || fail "the writer took a grade before any sign-in: $forged"
    # Inside a chroot, or where the kernel forbids them, nobody can make a user namespace at all,
    # and so neither can a pupil: then there is nothing to refuse.
    if as_user nobody unshare --user --map-root-user true 2>/dev/null; then
        in_namespace="$(lesson | as_user nobody unshare --user --map-root-user --uts "$hand_writer" 2>&1 ||
            true)"
        [[ "$in_namespace" == refused* ]] ||
            fail "the writer ran in a pupil's user namespace: $in_namespace"
        echo "The setgid writer wrote nobody's signed sign-in, refused a forged grade and a namespace."
    else
        echo "The setgid writer wrote nobody's signed sign-in and refused a forged grade; this system makes no user namespace for nobody (a chroot, or switched off), so that refusal was not tried."
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "The package and the hand installation hold what they should."
