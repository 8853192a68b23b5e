#!/usr/bin/env bash
# scripts/check-layout on a copy of the tree: it passes the tree as it is, and fails, naming the
# file, on each kind of offence planted in the copy.
set -euo pipefail

root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fresh_copy() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree"
    (cd "$root" && tar -cf - scripts platform journal ui exercise app teacher tools) |
        (cd "$work/tree" && tar -xf -)
}

check() {
    bash "$work/tree/scripts/check-layout" "$work/tree" >"$work/out" 2>&1
}

failures=0
expect_offence() {
    local what=$1 pattern=$2
    if check; then
        echo "FAIL $what: check-layout passed" >&2
        failures=$((failures + 1))
    elif ! grep -q -- "$pattern" "$work/out"; then
        echo "FAIL $what: no \"$pattern\" in:" >&2
        cat "$work/out" >&2
        failures=$((failures + 1))
    else
        echo "PASS $what"
    fi
}

fresh_copy
if check; then
    echo "PASS the tree as it is"
else
    echo "FAIL the tree as it is:" >&2
    cat "$work/out" >&2
    failures=$((failures + 1))
fi

fresh_copy
sed -i '1a #include "ui/windowstyle.h"' "$work/tree/journal/clock.cpp"
expect_offence "a lower folder includes a higher one" 'journal/clock.cpp:2: includes "ui/windowstyle.h"'

fresh_copy
sed -i '1a #include "app/Unit2.h"' "$work/tree/teacher/lessons.h"
expect_offence "a program includes another" 'teacher/lessons.h:2: includes "app/Unit2.h"'

fresh_copy
echo 'target_link_libraries(brelion_journal PUBLIC brelion_exercise)' >>"$work/tree/journal/CMakeLists.txt"
expect_offence "a lower library links a higher one" 'brelion_journal links brelion_exercise'

fresh_copy
echo 'target_link_libraries(brelion PRIVATE brelion_teacher_core)' >>"$work/tree/app/CMakeLists.txt"
expect_offence "a program links another's library" 'brelion links brelion_teacher_core'

fresh_copy
echo 'target_sources(brelion_journal PRIVATE windowstyle.h)' >>"$work/tree/ui/CMakeLists.txt"
expect_offence "a folder adds to another's library" 'adds sources to brelion_journal'

exit $((failures > 0))
