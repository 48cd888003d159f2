#!/usr/bin/env bash
# What the front end reads through, condition by condition: a side of two files (a binary one
# and a BASIC one) written by korvel-signal in 16 bits at 44.1 kHz on both timings, then put
# through one condition with sox, perl or ffmpeg, then read by korvel-extract. Prints one line
# per condition and timing: "whole" when both files come back byte for byte, otherwise what came
# back and the exit status. A sweep to compare builds by, not a test.
#
#   bench/front_end_conditions.sh [BUILD_DIR] [RATE]
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
RATE=${2:-44100}
EXTRACT=$BUILD_DIR/korvel-extract
SIGNAL=$BUILD_DIR/korvel-signal
for tool in sox perl ffmpeg; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-front-end.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

perl -e 'print "LVOV/2.0/", pack("C", 0xD0), pack("a6", "OWN01"), pack("v3", 0x4000, 0x45FF, 0x4000);
         print pack("C*", map { ($_ * 37 + 11) & 255 } 0x4000 .. 0x45FF)' > own.lvt
perl -e 'print "LVOV/2.0/", pack("C", 0xD3), pack("a6", "BAS"),
         pack("v", 0x2410), pack("v", 10), "\x95 \"HI\"\0", pack("v", 0), "\0" x 7' > basic.lvt

# The signal's peak in full scale: --swing 60 of 255 levels, so that hum of three tones each as
# large as it still fits.
SWING=60
PEAK=$(perl -e "printf '%.5f', $SWING / 255")

# Tones of the given frequencies, each with peak `level` times the signal's: hum LEVEL F...
hum() {
    local level=$1; shift
    local each
    each=$(perl -e "printf '%.5f', $PEAK * $level")
    local mixed=(side.wav)
    for f; do
        sox -n -r "$RATE" -b 16 -c 1 "tone$f.wav" synth "$DURATION" sine "$f" vol "$each" 2>/dev/null
        mixed+=(-v 1 "tone$f.wav")
    done
    sox -D -m -v 1 "${mixed[@]}" -b 16 cond.wav 2>/dev/null
    rm -f tone*.wav
}
# Steps of the middle by `level` times the signal's peak to peak, every 2.5 s.
dc_steps() {
    local step
    step=$(perl -e "printf '%.5f', $PEAK * $1")
    sox -n -r "$RATE" -b 16 -c 1 steps.wav synth "$DURATION" square 0.2 vol "$step" 2>/dev/null
    sox -D -m -v 1 side.wav -v 1 steps.wav -b 16 cond.wav 2>/dev/null
    rm -f steps.wav
}
# Clicks of `level` times the signal's peak, three samples long, N a second at seeded places.
clicks() {
    local level=$1 rate_per_s=$2
    sox side.wav -t s16 -L side.raw
    perl -e '
        my ($level, $per_s, $rate) = @ARGV;
        local $/; my $raw = <STDIN>; my @s = unpack("s<*", $raw);
        srand(7); my $peak = 32767 * $level;
        my $n = int(@s / $rate * $per_s);
        for (1 .. $n) {
            my $at = int(rand(@s - 4)); my $sign = rand() < 0.5 ? -1 : 1;
            for my $k (0 .. 2) { my $v = $s[$at + $k] + $sign * $peak; $v = 32767 if $v > 32767; $v = -32768 if $v < -32768; $s[$at + $k] = int $v; }
        }
        print pack("s<*", @s);
    ' "$(perl -e "print $PEAK * $level")" "$rate_per_s" "$RATE" < side.raw > cond.raw
    sox -t s16 -L -r "$RATE" -c 1 cond.raw cond.wav
    rm -f side.raw cond.raw
}
# The side scaled so that its peak is `steps` steps of 16 bits.
quiet() {
    local factor
    factor=$(perl -e "printf '%.8f', $1 / ($PEAK * 32767)")
    sox -D side.wav -b 16 cond.wav vol "$factor" 2>/dev/null
}
lossy() {  # lossy ENCODER OPTIONS... : the side through a lossy codec and back
    local ext=$1; shift
    ffmpeg -loglevel error -y -i side.wav "$@" "cond.$ext"
    ffmpeg -loglevel error -y -i "cond.$ext" -ar "$RATE" -c:a pcm_s16le cond.wav
    rm -f "cond.$ext"
}

CONDITIONS=(
    "clean|cp side.wav cond.wav"
    "hum 50 Hz, as large as the signal|hum 1 50"
    "hum 60 Hz, as large as the signal|hum 1 60"
    "hum 100 Hz, as large as the signal|hum 1 100"
    "hum 150 Hz, as large as the signal|hum 1 150"
    "hum 50+100+150 Hz, each as large|hum 1 50 100 150"
    "hum 60+120+180 Hz, each as large|hum 1 60 120 180"
    "hum 50 Hz at half the signal|hum 0.5 50"
    "rumble 20 Hz, twice the signal|hum 2 20"
    "a peak of 16 steps in 16 bits|quiet 16"
    "a peak of 8 steps in 16 bits|quiet 8"
    "a peak of 4 steps in 16 bits|quiet 4"
    "DC steps of one swing|dc_steps 1"
    "DC steps of two swings|dc_steps 2"
    "clicks of 2x, 5 a second|clicks 2 5"
    "clicks of 3x, 5 a second|clicks 3 5"
    "Vorbis q0|lossy ogg -c:a libvorbis -q:a 0"
    "Vorbis q2|lossy ogg -c:a libvorbis -q:a 2"
    "Opus 32 kbit/s|lossy opus -c:a libopus -b:a 32k"
    "Opus 48 kbit/s|lossy opus -c:a libopus -b:a 48k"
    "Opus 24 kbit/s|lossy opus -c:a libopus -b:a 24k"
)

for timing in castool machine; do
    "$SIGNAL" own.lvt basic.lvt side.wav --bits 16 --rate "$RATE" --swing "$SWING" \
        --timing "$timing" --pilot1 1500 --pilot2 800 --file-gap 1 >/dev/null
    DURATION=$(soxi -D side.wav)
    for row in "${CONDITIONS[@]}"; do
        IFS='|' read -r name command <<< "$row"
        rm -f cond.wav
        eval "$command"
        status=0
        rm -rf out
        "$EXTRACT" -o out cond.wav > report.txt 2>&1 || status=$?
        result=whole
        if ! cmp -s own.lvt out/01-OWN01.lvt 2>/dev/null || ! cmp -s basic.lvt out/02-BAS.lvt 2>/dev/null ||
            [[ $( (ls out 2>/dev/null || true) | wc -l) != 2 ]]; then
            result="NOT WHOLE: $( (ls out 2>/dev/null || true) | tr "\n" " ")"
        fi
        doubtful=$(grep -c "сомнительные" report.txt || true)
        printf '%-8s %-36s exit %d  %s%s\n' "$timing" "$name" "$status" "$result" \
            "$([[ $doubtful -gt 0 ]] && echo '  (doubtful bytes flagged)')"
    done
done
