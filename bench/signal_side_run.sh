#!/usr/bin/env bash
# A whole run of korvel-signal writing a worn 45-minute side: 18 tape files of 10,000 data
# bytes each in the machine's timing, 48 kHz 16-bit stereo (the second channel noise only),
# with hiss, the deck's band-pass, wow, jitter and dropouts. Goal: well under a minute (the
# extractor's benchmarks make their sides this way), with peak memory that does not grow
# with the side: one file's half periods at a time.
#
#   bench/signal_side_run.sh [BUILD_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
SIGNAL=$BUILD_DIR/korvel-signal
for tool in perl soxi /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
[[ -x $SIGNAL ]] || { echo "$SIGNAL is not built" >&2; exit 2; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-side-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

perl -e '
    print "LVOV/2.0/", pack("C", 0xD0), pack("a6", "BENCH"), pack("v3", 0x4000, 0x4000 + 9999, 0x4000);
    print pack("C*", map { ($_ * 37 + 11) & 255 } 0 .. 9999);
' > "$WORK/tape.lvt"
files=()
for _ in $(seq 18); do files+=("$WORK/tape.lvt"); done
worn=(--timing machine --rate 48000 --bits 16 --stereo noise --swing 60 --dc 8 --hiss 0.05
      --band-pass --wow 0.5,0.6 --jitter 1 --dropouts 1,3 --seed 3)

run() {  # run OUT FILES...: prints seconds and peak kilobytes
    local out=$1
    shift
    /usr/bin/time -f '%e %M' -o "$WORK/time" "$SIGNAL" "$@" "$out" "${worn[@]}"
    cat "$WORK/time"
}
read -r seconds peak < <(run "$WORK/side.wav" "${files[@]}")
read -r _ peak_one < <(run "$WORK/one.wav" "$WORK/tape.lvt")
minutes=$(soxi -D "$WORK/side.wav" | awk '{ printf "%.1f", $1 / 60 }')
echo "side of $minutes minutes, 48 kHz 16-bit stereo: $seconds s, peak $peak KiB (one file: $peak_one KiB)"
awk -v s="$seconds" 'BEGIN { exit !(s < 30) }' || { echo "FAIL: slower than 30 s" >&2; exit 1; }
awk -v a="$peak" -v b="$peak_one" 'BEGIN { exit !(a < b + 4096) }' \
    || { echo "FAIL: peak memory grows with the side" >&2; exit 1; }
echo "PASS"
