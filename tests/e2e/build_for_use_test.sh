#!/usr/bin/env bash
# A build for using the programs (KORVEL_TESTS=OFF, as make run, make install and make package
# make it) configures with GoogleTest and Google Benchmark out of reach, and its build files
# name neither, while they still build the programs for users.
set -euo pipefail
SOURCE_DIR=$(cd "$2" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "PASS: $*"; }

cmake -S "$SOURCE_DIR" -B "$WORK/build" -DKORVEL_TESTS=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    >"$WORK/configure.log" 2>&1 || fail "configuring without the test libraries failed: $(tail -5 "$WORK/configure.log")"
# The cache holds the two switches above; the files that build and link the targets must not.
if grep -rlis -e gtest -e benchmark "$WORK/build" --include='*.make' --include='Makefile' \
    --include='*.cmake' --include='link.txt'; then
    fail "the build files above name a test library"
fi
targets=$(cmake --build "$WORK/build" --target help)
for program in korvel korvel-convert; do
    grep -qE "^\.\.\. $program( |$)" <<<"$targets" || fail "$program is not among the targets"
done
pass "a build for use needs no test library and still builds korvel and korvel-convert"
