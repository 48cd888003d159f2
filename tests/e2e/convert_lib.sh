# Shared by the batch converter's end-to-end tests (sourced, with BUILD_DIR and SOURCE_DIR as
# $1 and $2): the real korvel-convert on files in a private directory, recordings made with
# castool and sox, and the header summary and checksum an LVT image should get.
set -euo pipefail

BUILD_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
CONVERT=$BUILD_DIR/korvel-convert
CORPUS=$SOURCE_DIR/../shared/corpus/lvt
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-convert-e2e.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "PASS: $*"; }
[[ -x $CONVERT ]] || fail "$CONVERT is not built"

source "$SOURCE_DIR/tests/e2e/tape_files_lib.sh"
# Runs the converter with its output in out.txt and err.txt; the exit status in $status.
convert() {
    status=0
    "$CONVERT" "$@" > out.txt 2> err.txt || status=$?
}
expect_status() { [[ $status == "$1" ]] || fail "$2: exit status $status, not $1 (stderr: $(cat err.txt))"; }
expect_line() { grep -qxF -- "$1" out.txt || fail "the summary lacks the line '$1': $(cat out.txt)"; }
