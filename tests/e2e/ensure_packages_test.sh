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


# What dpkg says, from a stand-in dpkg-query: a package counts as installed by its whole name
# only ("make" is not "cmake", "libsndfile1" not "libsndfile1-dev"), and only when dpkg has it
# installed ("ii"; "rc" is removed with its configuration left). The stand-in answers from
# FAKE_DPKG ("STATUS NAME" entries, comma-separated) and fails, as dpkg-query does, when it
# knows a package not at all. The user is not root (a stand-in id), so nothing is installed.
mkdir -p "$WORK/fake"
{ echo "#!$BASH"; cat <<'FAKE'
status=0
for arg; do
    [[ $arg == -* ]] && continue
    line=$(tr ',' '\n' <<<"$FAKE_DPKG" | awk -v p="$arg" '$2 == p { print $1 "  " $2 }')
    if [[ -n $line ]]; then echo "$line"; else echo "dpkg-query: no packages found matching $arg" >&2; status=1; fi
done
exit $status
FAKE
} >"$WORK/fake/dpkg-query"
printf '#!/bin/sh\necho 1000\n' >"$WORK/fake/id"
chmod +x "$WORK/fake/dpkg-query" "$WORK/fake/id"
for tool in awk tr; do ln -sf "$(command -v "$tool")" "$WORK/fake/$tool"; done
cases=(
    "ii cmake|make cmake|make"
    "ii make|make cmake|cmake"
    "ii libsndfile1-dev|libsndfile1 libsndfile1-dev|libsndfile1"
    "ii libsndfile1|libsndfile1 libsndfile1-dev|libsndfile1-dev"
    "rc make,ii cmake|make cmake|make"
    "ii cmake|cmake g++|g++"
    "ii make,ii cmake|cmake make|"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r dpkg wanted missing <<<"$entry"
    # shellcheck disable=SC2086
    check env PATH="$WORK/fake" FAKE_DPKG="$dpkg" "$BASH" "$ENSURE" $wanted
    if [[ -z $missing ]]; then
        [[ $status == 0 && ! -s $WORK/err ]] || fail "dpkg has '$dpkg', wanted $wanted: status $status: $(cat "$WORK/err")"
    else
        expect_one_line "Missing packages: $missing. Install them with: sudo apt-get install -y $missing" \
            "dpkg has '$dpkg', wanted $wanted"
    fi
done
pass "a package counts by its whole name and only when installed"
