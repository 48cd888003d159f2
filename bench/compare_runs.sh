#!/usr/bin/env bash
# Whole runs of korvel-convert against reading the same file, in the same run, on a recording
# of at least 30 million samples: the castool recording of a 65,536-byte tape file (start
# 0000, end FFFF) at 44.1 kHz, made 8-bit mono with sox. Goals: a conversion takes at most 3
# times as long as `cat FILE > /dev/null`, and its peak memory stays flat: the 30M-sample run
# needs no more than the run of a 3-million-sample one, give or take 1 MiB.
#
#   bench/compare_runs.sh [BUILD_DIR] [RUNS]
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
RUNS=${2:-30}
CONVERT=$BUILD_DIR/korvel-convert
for tool in castool sox perl hyperfine /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
[[ -x $CONVERT ]] || { echo "$CONVERT is not built" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-compare.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# record END WAV: the recording of a tape file of data bytes 0000 to END (hexadecimal).
record() {
    perl -e '
        my $e = hex $ARGV[0];
        print "LVOV/2.0/", pack("C", 0xD0), pack("a6", "BENCH"), pack("v3", 0, $e, 0);
        print pack("C*", map { ($_ * 37 + 11) & 255 } 0 .. $e);
    ' "$1" > tape.lvt
    castool convert lviv tape.lvt castool.wav >/dev/null
    sox -D castool.wav -b 8 -e unsigned-integer -c 1 "$2" 2>/dev/null
    rm castool.wav
    cp tape.lvt "$2.lvt"
}
samples() { echo $(($(stat -c %s "$1") - 44)); }

record FFFF BIG.WAV
record 0F00 SMALL.WAV
big=$(samples BIG.WAV) small=$(samples SMALL.WAV)
((big >= 30000000)) || { echo "the recording holds only $big samples" >&2; exit 1; }
"$CONVERT" BIG.WAV OUT.LVT >/dev/null && cmp -s BIG.WAV.lvt OUT.LVT ||
    { echo "the conversion does not give back the tape file" >&2; exit 1; }

echo "recording: $big samples ($(stat -c %s BIG.WAV) bytes); small one: $small samples"
hyperfine --style basic --warmup 3 --runs "$RUNS" --export-json times.json \
    -n cat "cat BIG.WAV > /dev/null" \
    -n korvel-convert "'$CONVERT' BIG.WAV OUT.LVT > /dev/null"
read -r cat_mean convert_mean < <(perl -MJSON::PP -e '
    local $/; my $r = decode_json(<STDIN>)->{results};
    printf "%.6f %.6f\n", $r->[0]{mean}, $r->[1]{mean};
' < times.json)

peak() { /usr/bin/time -f %M "$CONVERT" "$1" OUT.LVT 2>&1 >/dev/null | tail -1; }
big_rss=$(peak BIG.WAV) small_rss=$(peak SMALL.WAV)

perl -e '
    my ($cat, $conv, $big_rss, $small_rss, $big, $small) = @ARGV;
    my $ratio = $conv / $cat;
    printf "cat:            %8.2f ms\n", $cat * 1000;
    printf "korvel-convert: %8.2f ms  (%.2f times cat, goal at most 3; %.0f million samples a second)\n",
        $conv * 1000, $ratio, $big / $conv / 1e6;
    printf "peak memory:    %d KiB for %d samples, %d KiB for %d samples (goal: flat, within 1024 KiB)\n",
        $big_rss, $big, $small_rss, $small;
    my $ok = 1;
    if ($ratio > 3) { print "GOAL MISSED: the conversion takes more than 3 times as long as cat\n"; $ok = 0 }
    if ($big_rss > $small_rss + 1024) { print "GOAL MISSED: memory grows with the recording\n"; $ok = 0 }
    print "both goals met\n" if $ok;
    exit($ok ? 0 : 1);
' "$cat_mean" "$convert_mean" "$big_rss" "$small_rss" "$big" "$small"
