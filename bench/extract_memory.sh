#!/usr/bin/env bash
# Peak memory of korvel-extract on the recordings that used to make it grow: a side with 40
# minutes of silence before its files, and a 45-minute stereo side whose second channel is
# dead, each against the clean side they are made from. Goal: each peak within 4 MiB of the
# clean side's, whatever the length of the stretch without a signal. Also prints the time.
#
#   bench/extract_memory.sh [BUILD_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
EXTRACT=$BUILD_DIR/korvel-extract
SIGNAL=$BUILD_DIR/korvel-signal
SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
CORPUS=${KORVEL_CORPUS_DIR:-$SOURCE_DIR/../shared/corpus/lvt}
if [[ ! -x /usr/bin/time ]] && command -v apt-get >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null
fi
for tool in sox /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
for program in "$EXTRACT" "$SIGNAL"; do [[ -x $program ]] || { echo "$program is not built" >&2; exit 2; }; done
[[ -f $CORPUS/aerocobr.lvt && -f $CORPUS/bstect.lvt ]] || { echo "needs aerocobr.lvt and bstect.lvt at $CORPUS" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-memory-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

"$SIGNAL" "$CORPUS/aerocobr.lvt" "$CORPUS/bstect.lvt" clean.wav --bits 16 --rate 48000 >/dev/null
"$SIGNAL" "$CORPUS/aerocobr.lvt" "$CORPUS/bstect.lvt" clean2.wav --bits 16 --rate 48000 --stereo same >/dev/null
# 40 minutes of digital silence, then the clean side.
sox clean.wav silence.wav pad 2400 0
# The clean side in the left channel, padded to 45 minutes, the right channel dead.
sox clean.wav -c 1 left.wav pad 0 2700 trim 0 45:00
sox -n -r 48000 -b 16 -c 1 right.wav trim 0 45:00
sox -M left.wav right.wav dead.wav
rm -f left.wav right.wav

# peak FILE: prints "KIB SECONDS" of one whole extraction.
peak() {
    rm -rf out
    /usr/bin/time -f "%M %e" "$EXTRACT" -o out "$1" 2>&1 >/dev/null | tail -1
}
read -r clean_kib clean_s < <(peak clean.wav)
read -r clean2_kib clean2_s < <(peak clean2.wav)
read -r silence_kib silence_s < <(peak silence.wav)
read -r dead_kib dead_s < <(peak dead.wav)
ok=1
report() {
    local name=$1 kib=$2 seconds=$3 base=$4
    printf "%-34s %8d KiB  %6.1f s  (%+d KiB against the clean side)\n" "$name" "$kib" "$seconds" $((kib - base))
    if ((kib - base > 4096)); then echo "GOAL MISSED: $name grows memory"; ok=0; fi
}
report "clean side, mono" "$clean_kib" "$clean_s" "$clean_kib"
report "clean side, stereo" "$clean2_kib" "$clean2_s" "$clean2_kib"
report "40 minutes of silence first" "$silence_kib" "$silence_s" "$clean_kib"
report "45 minutes, right channel dead" "$dead_kib" "$dead_s" "$clean2_kib"
((ok)) && echo "goal met: memory stays flat"
exit $((1 - ok))
