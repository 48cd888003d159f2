#!/usr/bin/env bash
# The build's package check as a developer meets it: installed packages pass in silence, and
# where a missing one cannot be installed (not root, or no apt-get) it stops with one line that
# names only the missing packages and the command that installs them.
set -euo pipefail
SOURCE_DIR=$(cd "$2" && pwd)
ENSURE=$SOURCE_DIR/scripts/ensure-packages.sh
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "PASS: $*"; }

# Runs the check with its standard error in $WORK/err; the exit status in $status.
check() {
    status=0
    "$@" 2>"$WORK/err" >"$WORK/out" || status=$?
}
expect_one_line() {
    local want=$1 what=$2
    [[ $status == 1 ]] || fail "$what: exit status $status, not 1"
    [[ $(wc -l <"$WORK/err") == 1 ]] || fail "$what: not one line: $(cat "$WORK/err")"
    [[ $(cat "$WORK/err") == "$want" ]] || fail "$what: got '$(cat "$WORK/err")', not '$want'"
    [[ ! -s $WORK/out ]] || fail "$what: wrote to standard output: $(cat "$WORK/out")"
}

# Packages every Debian system has: nothing to do, nothing said.
check bash "$ENSURE" bash coreutils
[[ $status == 0 && ! -s $WORK/err && ! -s $WORK/out ]] ||
    fail "installed packages: status $status, said: $(cat "$WORK/err" "$WORK/out")"
pass "installed packages pass in silence"

absent=korvel-no-such-package
if [[ $(id -u) == 0 ]]; then
    # Another user than root cannot install: the line says sudo. That user may not be allowed
    # into the source tree, so the script comes on standard input and runs from /.
    as_nobody() { (cd / && setpriv --reuid=65534 --regid=65534 --clear-groups bash -s -- "$@" <"$ENSURE"); }
    check as_nobody bash "$absent" coreutils
    expect_one_line "Missing packages: $absent. Install them with: sudo apt-get install -y $absent" \
        "as another user"
    pass "another user than root gets one line naming only the missing package"

    # Root on a system without apt-get: the same line, without sudo.
    mkdir "$WORK/bin"
    for tool in dpkg-query id awk; do ln -s "$(command -v "$tool")" "$WORK/bin/$tool"; done
    check env PATH="$WORK/bin" "$BASH" "$ENSURE" bash "$absent"
    expect_one_line "Missing packages: $absent. Install them with: apt-get install -y $absent" \
        "root without apt-get"
    pass "root without apt-get gets one line naming the missing package"
else
    check bash "$ENSURE" bash "$absent"
    expect_one_line "Missing packages: $absent. Install them with: sudo apt-get install -y $absent" \
        "not root"
    pass "a user who is not root gets one line naming only the missing package"
fi

