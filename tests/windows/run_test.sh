#!/bin/sh
# Runs a Qt test program of the Windows build under Wine:
#   run_test.sh EMULATOR PROGRAM [ARGS...]
# Under Wine, Qt's test log does not reach a pipe, so it goes to a file that is printed after the
# run; the status is the program's.
emulator="$1"
program="$2"
shift 2
log="$(mktemp)"
# The emulator may run the program as another user.
chmod 666 "$log"
windows_log="Z:$(printf '%s' "$log" | tr '/' '\\')"
"$emulator" "$program" -o "$windows_log,txt" "$@"
status=$?
cat "$log"
rm -f "$log"
exit "$status"
