#!/usr/bin/env bash
# How much wear korvel-extract stands: one condition at a time through korvel-signal, a side
# of three tape files each (two binary, one BASIC), and how many of them come back byte for
# byte. Prints one row per condition and value, so that a change that costs tolerance shows.
#
#   bench/extract_tolerance.sh [BUILD_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
EXTRACT=$BUILD_DIR/korvel-extract
SIGNAL=$BUILD_DIR/korvel-signal
for program in "$EXTRACT" "$SIGNAL"; do
    [[ -x $program ]] || { echo "$program is not built" >&2; exit 2; }
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-extract-tolerance.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

image() {  # image FILE TYPE NAME START END
    perl -e '
        my ($type, $name, $s, $e) = (hex $ARGV[0], $ARGV[1], hex $ARGV[2], hex $ARGV[3]);
        print "LVOV/2.0/", pack("C", $type), pack("a6", $name), pack("v3", $s, $e, $s);
        print pack("C*", map { ($_ * 37 + 11) & 255 } $s .. $e);
    ' "$2" "$3" "$4" "$5" > "$1"
}
image one.lvt D0 ONE 4000 43FF
image two.lvt D0 TWO 8000 80FF
perl -e 'print "LVOV/2.0/", pack("C", 0xD3), pack("a6", "BAS"), pack("v", 0x2410), pack("v", 10),
         "\x95 \"HI\"\0", pack("v", 0), "\0" x 7' > bas.lvt
tapes=(one.lvt two.lvt bas.lvt)
names=(01-ONE.lvt 02-TWO.lvt 03-BAS.lvt)

printf "%-28s %s\n" "condition" "files back byte for byte (of 3)"
while read -r label options; do
    [[ -z $label ]] && continue
    rm -rf out
    # shellcheck disable=SC2086
    "$SIGNAL" "${tapes[@]}" side.wav --bits 16 $options >/dev/null 2>&1 || { printf "%-28s writer refused\n" "$label"; continue; }
    "$EXTRACT" -o out side.wav >/dev/null 2>&1 || true
    good=0
    for i in 0 1 2; do cmp -s "${tapes[$i]}" "out/side/${names[$i]}" && good=$((good + 1)); done
    printf "%-28s %d\n" "$label" "$good"
done <<'EOF_CONDITIONS'
clean
machine-timing          --timing machine
swing-20                --swing 20
swing-4                 --swing 4
dc-60                   --dc 60
hiss-0.05               --hiss 0.05
hiss-0.1                --hiss 0.1
hiss-0.2                --hiss 0.2
band-pass               --band-pass
speed-0.9               --speed 0.9
speed-1.1               --speed 1.1
wow-1                   --wow 1
wow-3                   --wow 3
jitter-2                --jitter 2
jitter-4                --jitter 4
dropouts-3              --dropouts 3
gap-middle              --gap-level middle
inverted                --invert
machine+band-pass+hiss  --timing machine --band-pass --hiss 0.05
EOF_CONDITIONS
