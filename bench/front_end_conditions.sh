#!/usr/bin/env bash
# What korvel-extract reads through, condition by condition: a side of two files (a binary one
# and a BASIC one) written by korvel-signal in 16 bits on both timings, then put through one
# condition (tests/e2e/worn_sides_lib.sh), then read. Prints one line per condition and
# timing: "whole" when both files come back byte for byte, otherwise how many bytes differ and
# how many of those the report does not flag. A sweep to compare builds by, not a test. The
# body pilots are long: a short one after a short pause is read or lost by where it falls
# against the decoder's blocks, which would hide what the condition does.
#
#   bench/front_end_conditions.sh [BUILD_DIR] [RATE]
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
RATE=${2:-44100}
SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
EXTRACT=$BUILD_DIR/korvel-extract
SIGNAL=$BUILD_DIR/korvel-signal
for tool in sox soxi perl ffmpeg; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
source "$SOURCE_DIR/tests/e2e/worn_sides_lib.sh"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-front-end.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

perl -e 'print "LVOV/2.0/", pack("C", 0xD0), pack("a6", "OWN01"), pack("v3", 0x4000, 0x45FF, 0x4000);
         print pack("C*", map { ($_ * 37 + 11) & 255 } 0x4000 .. 0x45FF)' > own.lvt
perl -e 'print "LVOV/2.0/", pack("C", 0xD3), pack("a6", "BAS"),
         pack("v", 0x172E), pack("v", 10), "\x95 \"HI\"\0", pack("v", 0), "\0" x 7' > basic.lvt

# The signal's peak: --swing 60 of 255 levels, so that hum of three tones each as large as it
# still fits in full scale.
SWING=60
PEAK=$(perl -e "printf '%.5f', $SWING / 255")

# name|what makes cond.EXT from side.wav
CONDITIONS=(
    "clean|cp side.wav cond.wav"
    "hum 50 Hz, as large as the signal|add_hum side.wav cond.wav $PEAK 1 50"
    "hum 60 Hz, as large as the signal|add_hum side.wav cond.wav $PEAK 1 60"
    "hum 100 Hz, as large as the signal|add_hum side.wav cond.wav $PEAK 1 100"
    "hum 150 Hz, as large as the signal|add_hum side.wav cond.wav $PEAK 1 150"
    "hum 50+100+150 Hz, each as large|add_hum side.wav cond.wav $PEAK 1 50 100 150"
    "hum 60+120+180 Hz, each as large|add_hum side.wav cond.wav $PEAK 1 60 120 180"
    "hum 50 Hz at half the signal|add_hum side.wav cond.wav $PEAK 0.5 50"
    "rumble 20 Hz, twice the signal|add_hum side.wav cond.wav $PEAK 2 20"
    "a peak of 16 steps in 16 bits|scale_to_steps side.wav cond.wav $PEAK 16"
    "a peak of 8 steps in 16 bits|scale_to_steps side.wav cond.wav $PEAK 8"
    "a peak of 4 steps in 16 bits|scale_to_steps side.wav cond.wav $PEAK 4"
    "DC steps of one swing|add_dc_steps side.wav cond.wav $PEAK 1"
    "DC steps of two swings|add_dc_steps side.wav cond.wav $PEAK 2"
    "clicks of 2x, 5 a second|add_clicks side.wav cond.wav $PEAK 2 5"
    "clicks of 3x, 5 a second|add_clicks side.wav cond.wav $PEAK 3 5"
    "Vorbis q0|lossy_copy side.wav cond.ogg -c:a libvorbis -q:a 0"
    "Vorbis q2|lossy_copy side.wav cond.ogg -c:a libvorbis -q:a 2"
    "Opus 24 kbit/s|lossy_copy side.wav cond.opus -c:a libopus -b:a 24k"
    "Opus 32 kbit/s|lossy_copy side.wav cond.opus -c:a libopus -b:a 32k"
    "Opus 48 kbit/s|lossy_copy side.wav cond.opus -c:a libopus -b:a 48k"
)

for timing in castool machine; do
    "$SIGNAL" own.lvt basic.lvt side.wav --bits 16 --rate "$RATE" --swing "$SWING" \
        --timing "$timing" --pilot1 1500 --pilot2 2000 --file-gap 1 >/dev/null
    for row in "${CONDITIONS[@]}"; do
        IFS='|' read -r name command <<< "$row"
        rm -rf out cond.*
        eval "$command"
        recording=$(ls cond.*)
        status=0
        "$EXTRACT" -o out "$recording" > report.txt 2>&1 || status=$?
        "$EXTRACT" --list --json "$recording" > report.json 2>/dev/null || true
        files=$( (ls out 2>/dev/null || true) | tr '\n' ' ')
        if cmp -s own.lvt out/01-OWN01.lvt && cmp -s basic.lvt out/02-BAS.lvt && [[ $files == "01-OWN01.lvt 02-BAS.lvt " ]]; then
            result=whole
        elif [[ $files == "01-OWN01.lvt 02-BAS.lvt " ]]; then
            wrong=$( (cmp -l own.lvt out/01-OWN01.lvt 2>/dev/null || true) | wc -l)
            wrong=$((wrong + $( (cmp -l basic.lvt out/02-BAS.lvt 2>/dev/null || true) | wc -l)))
            unflagged="$(unflagged_bytes own.lvt out/01-OWN01.lvt report.json 0) $(unflagged_bytes basic.lvt out/02-BAS.lvt report.json 1)"
            result="$wrong bytes differ, not flagged: [${unflagged// / }]"
        else
            result="files: ${files:-none}"
        fi
        printf '%-8s %-36s exit %d  %s\n' "$timing" "$name" "$status" "$result"
    done
done
