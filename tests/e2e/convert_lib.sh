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

# An LVT image: make_lvt FILE TYPE NAME START END RUN, hexadecimal numbers; the data is a
# fixed pattern of END - START + 1 bytes.
make_lvt() {
    perl -e '
        my ($type, $name, $s, $e, $r) = (hex $ARGV[0], $ARGV[1], hex $ARGV[2], hex $ARGV[3], hex $ARGV[4]);
        print "LVOV/2.0/", pack("C", $type), pack("a6", $name), pack("v3", $s, $e, $r);
        print pack("C*", map { ($_ * 37 + 11) & 255 } $s .. $e);
    ' "$2" "$3" "$4" "$5" "$6" > "$1"
}
# The recording of an LVT image as an 8-bit unsigned mono WAV file: record LVT WAV.
record() {
    command -v castool >/dev/null || fail "castool (mame-tools) is not installed"
    command -v sox >/dev/null || fail "sox is not installed"
    castool convert lviv "$1" "$WORK/castool.wav" >/dev/null
    sox -D "$WORK/castool.wav" -b 8 -e unsigned-integer -c 1 "$2" 2>/dev/null
    rm -f "$WORK/castool.wav"
}
# The header summary of an LVT image, as type letter and three addresses.
lvt_summary() {
    perl -e '
        local $/; open my $f, "<:raw", $ARGV[0] or die; my $b = <$f>;
        my ($type, $s, $e, $r) = (unpack("C", substr($b, 9, 1)), unpack("v3", substr($b, 16, 6)));
        my $letter = $type == 0xD0 ? "B" : $type == 0xD3 ? "C" : "?";
        printf "%s:%04X,%04X,%04X\n", $letter, $s, $e, $r;
    ' "$1"
}
# The sum of the data bytes (offset 22 on) in hexadecimal, four or six digits.
lvt_checksum() {
    perl -e '
        local $/; open my $f, "<:raw", $ARGV[0] or die; my $b = <$f>;
        my $sum = 0; $sum += $_ for unpack("C*", substr($b, 22));
        if ($sum >= 0x10000) { printf "%02X%04X\n", $sum >> 16, $sum & 0xFFFF } else { printf "%04X\n", $sum }
    ' "$1"
}
# Runs the converter with its output in out.txt and err.txt; the exit status in $status.
convert() {
    status=0
    "$CONVERT" "$@" > out.txt 2> err.txt || status=$?
}
expect_status() { [[ $status == "$1" ]] || fail "$2: exit status $status, not $1 (stderr: $(cat err.txt))"; }
expect_line() { grep -qxF -- "$1" out.txt || fail "the summary lacks the line '$1': $(cat out.txt)"; }
