#!/usr/bin/env bash
# korvel-extract over a whole side against reading the same file, in the same run: a
# 45-minute recording in 16-bit stereo at 48 kHz (about 500 MB) holding six tape files with
# gaps, made from castool recordings with sox. Goals: the whole extraction (files written) takes
# at most 2 times as long as `cat FILE > /dev/null`, and its peak memory stays under 64 MiB. With
# --html (the report's page, its plots sketched while decoding) it takes at most 10 % longer;
# the page's size is printed, and the same for the bundled example recording.
#
#   bench/extract_side.sh [BUILD_DIR] [RUNS]
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
RUNS=${2:-5}
EXTRACT=$BUILD_DIR/korvel-extract
if [[ ! -x /usr/bin/time ]] && command -v apt-get >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null
fi
for tool in castool sox perl /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
[[ -x $EXTRACT ]] || { echo "$EXTRACT is not built" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-extract-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# Six binary tape files of 27 KiB each, about seven and a half minutes apiece from castool.
recordings=()
for i in 1 2 3 4 5 6; do
    perl -e '
        my $n = $ARGV[0];
        print "LVOV/2.0/", pack("C", 0xD0), pack("a6", "SIDE$n"), pack("v3", 0x1000, 0x7BFF, 0x1000);
        print pack("C*", map { ($_ * 37 + 11 * $n) & 255 } 0x1000 .. 0x7BFF);
    ' "$i" > "tape$i.lvt"
    castool convert lviv "tape$i.lvt" "tape$i.wav" >/dev/null
    recordings+=("tape$i.wav")
done
sox -n -r 44100 -c 1 -b 16 gap.wav trim 0 3
side=()
for p in "${recordings[@]}"; do side+=("$p" gap.wav); done
sox "${side[@]}" side44.wav
# Padded with silence to 45 minutes, then what a sound program records: 48 kHz, 16-bit stereo.
sox side44.wav -r 48000 -c 2 -b 16 SIDE.WAV pad 0 0 trim 0 45:00 2>/dev/null
rm -f side44.wav tape?.wav gap.wav

rm -rf out && "$EXTRACT" -o out SIDE.WAV >/dev/null
for i in 1 2 3 4 5 6; do
    cmp -s "tape$i.lvt" "out/SIDE/0$i-SIDE$i.lvt" || { echo "file $i does not come back" >&2; exit 1; }
done

# Whole runs, taking turns, the best of RUNS each: the same page cache for both.
now() { perl -MTime::HiRes=time -e 'printf "%.6f\n", time'; }
best_cat=999999 best_extract=999999 best_list=999999 best_html=999999
for ((r = 0; r < RUNS; r++)); do
    t0=$(now); cat SIDE.WAV > /dev/null; t1=$(now)
    rm -rf out; "$EXTRACT" -o out SIDE.WAV > /dev/null; t2=$(now)
    "$EXTRACT" --list SIDE.WAV > /dev/null; t3=$(now)
    rm -rf out; "$EXTRACT" --html -o out SIDE.WAV > /dev/null; t4=$(now)
    read -r best_cat best_extract best_list best_html < <(perl -e '
        my ($c, $e, $l, $h, $t0, $t1, $t2, $t3, $t4) = @ARGV;
        sub min { $_[0] < $_[1] ? $_[0] : $_[1] }
        printf "%.6f %.6f %.6f %.6f\n", min($c, $t1 - $t0), min($e, $t2 - $t1), min($l, $t3 - $t2),
            min($h, $t4 - $t3);
    ' "$best_cat" "$best_extract" "$best_list" "$best_html" "$t0" "$t1" "$t2" "$t3" "$t4")
done
page_bytes=$(stat -c %s "$(find out -name report.html | head -1)")
rm -rf out
peak_kib=$(/usr/bin/time -f %M "$EXTRACT" -o out SIDE.WAV 2>&1 >/dev/null | tail -1)
rm -rf out
html_peak_kib=$(/usr/bin/time -f %M "$EXTRACT" --html -o out SIDE.WAV 2>&1 >/dev/null | tail -1)

# The bundled example: the page of one short recording.
example=$(dirname "$BUILD_DIR")/examples/SOUND001.WAV
[[ -f $example ]] || example=$(cd "$(dirname "$0")/.." && pwd)/examples/SOUND001.WAV
rm -rf example
e0=$(now); "$EXTRACT" --html -o example "$example" > /dev/null || true; e1=$(now)
example_page=$(stat -c %s "$(find example -name report.html | head -1)")
example_ms=$(perl -e 'printf "%.1f", ($ARGV[1] - $ARGV[0]) * 1000' "$e0" "$e1")

perl -e '
    my ($cat, $ext, $list, $rss, $bytes, $html, $page, $html_rss, $example_page, $example_ms) = @ARGV;
    my $ratio = $ext / $cat;
    printf "recording:      %d bytes (45 min, 16-bit stereo, 48 kHz, six tape files)\n", $bytes;
    printf "cat:            %8.1f ms\n", $cat * 1000;
    printf "korvel-extract: %8.1f ms  (%.2f times cat, goal at most 2)\n", $ext * 1000, $ratio;
    printf "  --list:       %8.1f ms  (%.2f times cat)\n", $list * 1000, $list / $cat;
    printf "peak memory:    %8d KiB (goal under 65536)\n", $rss;
    printf "  --html:       %8.1f ms  (%.2f times without it, goal at most 1.10), page %d bytes, peak %d KiB\n",
        $html * 1000, $html / $ext, $page, $html_rss;
    printf "example page:   %8d bytes, written in %.1f ms\n", $example_page, $example_ms;
    my $ok = 1;
    if ($html > 1.10 * $ext) { print "GOAL MISSED: --html takes more than 10 % longer\n"; $ok = 0 }
    if ($html_rss >= 65536) { print "GOAL MISSED: peak memory of 64 MiB or more with --html\n"; $ok = 0 }
    if ($ratio > 2) { print "GOAL MISSED: the extraction takes more than 2 times as long as cat\n"; $ok = 0 }
    if ($rss >= 65536) { print "GOAL MISSED: peak memory of 64 MiB or more\n"; $ok = 0 }
    print "both goals met\n" if $ok;
    exit($ok ? 0 : 1);
' "$best_cat" "$best_extract" "$best_list" "$peak_kib" "$(stat -c %s SIDE.WAV)" "$best_html" "$page_bytes" \
  "$html_peak_kib" "$example_page" "$example_ms"
