# Shared by the end-to-end tests of korvel-extract and korvel-signal (sourced, with BUILD_DIR
# and SOURCE_DIR as $1 and $2): the programs, the LVT corpus (KORVEL_CORPUS_DIR names another place), a temporary
# working directory that is the current one and is removed on exit, fail and pass, and the
# tape-image helpers.
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
EXTRACT=$BUILD_DIR/korvel-extract
SIGNAL=$BUILD_DIR/korvel-signal
CONVERT=$BUILD_DIR/korvel-convert
CORPUS=${KORVEL_CORPUS_DIR:-$SOURCE_DIR/../shared/corpus/lvt}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-e2e.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "PASS: $*"; }
for program in "$EXTRACT" "$SIGNAL" "$CONVERT"; do
    [[ -x $program ]] || fail "$program is not built"
done
source "$SOURCE_DIR/tests/e2e/tape_files_lib.sh"

# Without the named real tape images the test says so and exits 77, which CTest lists as
# skipped.
need_corpus() {
    local name
    for name; do
        [[ -f $CORPUS/$name ]] || { echo "SKIP: the LVT image $name is not at $CORPUS"; exit 77; }
    done
}
