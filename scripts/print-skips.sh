#!/usr/bin/env bash
# Prints why each skipped test of the last CTest run in BUILD skipped, one line a test, so that a
# missing corpus or tool is seen at the end of `make test` and not only in CTest's log.
#   scripts/print-skips.sh BUILD
set -euo pipefail
log=${1:?usage: $0 BUILD}/Testing/Temporary/LastTest.log
[[ -f $log ]] || exit 0
awk '
    / Test: / { name = $NF }
    # A GoogleTest skip: its message follows the "file:line: Skipped" line.
    reason_next { print "skipped " name ": " $0; reason_next = 0; next }
    /: Skipped$/ { reason_next = 1; next }
    # An end-to-end script that skips prints "SKIP: why" and exits 77.
    /^SKIP: / { sub(/^SKIP: /, ""); print "skipped " name ": " $0 }
' "$log"
