#!/usr/bin/env bash
# The manual pages as a reader meets them through man(1): each renders without a warning and
# its SEE ALSO names every other program, so a reader of any one finds the program for a
# recording it cannot take (korvel-extract for any format, every file) and the one that shows
# what came out (korvel-list).
set -euo pipefail
SOURCE_DIR=$(cd "$2" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "PASS: $*"; }
command -v man >/dev/null || { echo "SKIP: man is not installed"; exit 77; }

programs=(korvel korvel-convert korvel-extract korvel-list)
for program in "${programs[@]}"; do
    page=$SOURCE_DIR/man/$program.1
    [[ -f $page ]] || fail "$program has no manual page"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "$page: $warnings"
    [[ -z $warnings ]] || fail "$page renders with warnings: $warnings"
    see_also=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | sed -n '/^SEE ALSO/,/^[A-Z]/p')
    for other in "${programs[@]}"; do
        [[ $other == "$program" ]] && continue
        grep -qE "(^|[ ,])$other\(1\)" <<<"$see_also" || fail "$program(1) does not refer to $other(1): $see_also"
    done
done
pass "every page refers to the others"
