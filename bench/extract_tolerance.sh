#!/usr/bin/env bash
# How much of each hard-tape condition korvel-extract stands, on both timings: one condition
# at a time through korvel-signal, swept from mild to severe, on a side of three tape files
# (two binary, one BASIC). A value is stood when, for every
# seed, every file comes back byte for byte and no other file is made. Prints one table row
# per condition: the worst value stood before the first loss on castool's timing and on the
# machine's; "at least V" when the sweep ended before anything was lost (widen the sweep),
# "-" when even the mildest value was lost.
#
#   bench/extract_tolerance.sh [BUILD_DIR]
#   environment: SEEDS ("1"), RATE (44100), BITS (16), TOLERANCE_JOBS (4), ONLY (a pattern
#   of condition names to run, e.g. "hum*")
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
EXTRACT=$BUILD_DIR/korvel-extract
SIGNAL=$BUILD_DIR/korvel-signal
LOSSY=$SOURCE_DIR/tools/lossy_copy.sh
SEEDS=${SEEDS:-1}
RATE=${RATE:-44100}
BITS=${BITS:-16}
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
perl -e 'print "LVOV/2.0/", pack("C", 0xD3), pack("a6", "BAS"), pack("v", 0x172E), pack("v", 10),
         "\x95 \"HI\"\0", pack("v", 0), "\0" x 7' > bas.lvt
export EXTRACT SIGNAL LOSSY RATE BITS WORK

# condition|what the value is|korvel-signal options, V the value ({...} is worked out with V
# in it; "lossy CODEC" first: the side through tools/lossy_copy.sh, V its setting)|values,
# mild to severe
CONDITIONS=(
    "hiss|sigma / swing|--hiss V|0 0.1 0.2 0.3 0.35 0.4 0.45 0.5 0.55 0.6 0.7"
    "quiet capture|swing in 16-bit steps|--swing {V/65536*255}|65536 4096 1024 256 64 32 16 8 4 2"
    "body dropouts, 20 ms to 15 %|per body|--body-dropouts V,20,0.15|0 1 2 4 8 16"
    "body dropout, 15 % left|milliseconds|--body-dropouts 1,V,0.15|2 5 10 20 30 50 80"
    "body dropout of 20 ms|fraction left|--body-dropouts 1,20,V|1 0.5 0.3 0.2 0.15 0.1 0.05 0"
    "hum at 50 Hz|peak to peak / swing|--hum V|0 0.25 0.5 0.75 1 1.5 2 3 4"
    "hum at 50 Hz, 100 Hz at 1/2, 150 Hz at 1/3|peak to peak / swing|--hum V,50,{V/2},{V/3}|0 0.25 0.5 0.75 1 1.5 2 3"
    "hum at 60 Hz|peak to peak / swing|--hum V,60|0 0.25 0.5 0.75 1 1.5 2 3 4"
    "clicks of 2.5 swings, swing 30|per second|--swing 30 --clicks V,2.5|0 1 2 4 8 16 32 64 128 256"
    "clicks, 3 a second, swing 20|swings from the middle|--swing 20 --clicks 3,V|0 1 2 3 4 5 6"
    "level control: gain at a pilot's start|gain|--level-control V|1 0.5 0.2 0.1 0.05 0.02 0.01 0.005 0.002 0.001"
    "level control: pumping, 2 a second|dB|--level-control 1,V|0 3 6 10 15 20 30"
    "DC steps, 2 per body, swing 60|swings|--swing 60 --dc-steps 2,V|0 0.5 1 1.5 2 3 4"
    "speed ramp across a body, 1/V to V|V|--speed-ramp {1/V},V|1 1.03 1.06 1.1 1.15 1.2 1.3"
    "print-through, 1.5 s each way|dB|--print-through V,1.5|-40 -30 -26 -20 -16 -12 -8 -6 -3"
    "noise before the files|seconds|--noise-before V|0 10 30 60 120"
    "test tones before the files|seconds|--test-tones V|0 2 4 10 30 60 120"
    "Vorbis copy, swing 128|quality|lossy vorbis --swing 128|4 2 1 0 -1"
    "Opus copy, swing 128|kbit/s|lossy opus --swing 128|96 64 48 32 24 16"
    "MP3 copy, swing 128|kbit/s|lossy mp3 --swing 128|192 128 96 64 48 32 24 16 8"
    "AAC copy, swing 128|kbit/s|lossy aac --swing 128|128 96 64 48 32 24 16"
)

# One point: writes 1 (every file whole for every seed) or 0 into WORK/C-T-I.result.
point() {  # point C TIMING I VALUE OPTIONS...
    local c=$1 timing=$2 i=$3 value=$4
    shift 4
    local options="$*" codec=""
    if [[ $options == lossy* ]]; then
        read -r _ codec options <<< "$options"
    fi
    local dir=$WORK/$c-$timing-$i ok=1 seed
    mkdir -p "$dir"
    for seed in $SEEDS; do
        rm -rf "$dir/x"
        # shellcheck disable=SC2086
        if ! "$SIGNAL" one.lvt two.lvt bas.lvt "$dir/s.wav" --bits "$BITS" --rate "$RATE" \
            --timing "$timing" --seed "$seed" $options > /dev/null 2>&1; then
            ok=0
            break
        fi
        local side=$dir/s.wav
        if [[ -n $codec ]]; then
            side=$dir/copy.wav
            [[ $codec == vorbis ]] && side=$dir/copy.ogg
            [[ $codec == opus ]] && side=$dir/copy.opus
            "$LOSSY" "$codec" "$value" "$dir/s.wav" "$side" 2> /dev/null || { ok=0; break; }
        fi
        "$EXTRACT" -o "$dir/x" "$side" > /dev/null 2>&1 || true
        local names=(01-ONE.lvt 02-TWO.lvt 03-BAS.lvt) images=(one two bas) k
        local out=$dir/x/$(basename "${side%.*}")  # the recording's own folder
        [[ $(ls "$out"/*.lvt 2>/dev/null | wc -l) == 3 ]] || ok=0
        for k in 0 1 2; do cmp -s "${images[$k]}.lvt" "$out/${names[$k]}" || ok=0; done
        ((ok)) || break
    done
    echo "$ok" > "$dir.result"
    rm -rf "$dir"
}
export -f point
export SEEDS

# Works out every {...} in an option string with V set to the value.
with_value() {  # with_value OPTIONS VALUE
    local o=$1 v=$2 expr result
    while [[ $o =~ \{([^}]*)\} ]]; do
        expr=${BASH_REMATCH[1]}
        result=$(awk -v V="$v" "BEGIN { printf \"%.6g\", ${expr//V/V} }")
        o=${o/\{$expr\}/$result}
    done
    echo "${o//V/$v}"
}

jobs=()
for c in "${!CONDITIONS[@]}"; do
    IFS='|' read -r name _ options values <<< "${CONDITIONS[$c]}"
    # shellcheck disable=SC2053
    [[ -n ${ONLY:-} && $name != $ONLY ]] && continue
    for timing in castool machine; do
        i=0
        for v in $values; do
            jobs+=("$c $timing $i $v $(with_value "$options" "$v")")
            i=$((i + 1))
        done
    done
done
printf '%s\n' "${jobs[@]}" | xargs -P "${TOLERANCE_JOBS:-4}" -L 1 bash -c 'point "$@"' _

worst() {  # worst C TIMING VALUES...: the last value stood before the first loss
    local c=$1 timing=$2 i=0 last="-" lost=0
    shift 2
    for v in "$@"; do
        if [[ $(cat "$WORK/$c-$timing-$i.result") != 1 ]]; then
            lost=1
            break
        fi
        last=$v
        i=$((i + 1))
    done
    if ((lost == 0)); then echo "at least $last"; else echo "$last"; fi
}

echo "| condition (alone) | value | castool timing | machine timing |"
echo "|---|---|---|---|"
for c in "${!CONDITIONS[@]}"; do
    IFS='|' read -r name unit _ values <<< "${CONDITIONS[$c]}"
    # shellcheck disable=SC2053
    [[ -n ${ONLY:-} && $name != $ONLY ]] && continue
    # shellcheck disable=SC2086
    echo "| $name | $unit | $(worst "$c" castool $values) | $(worst "$c" machine $values) |"
done
echo
echo "Three files (bodies of 1030, 262 and 20 bytes) on one side,"
echo "$BITS-bit mono at $RATE Hz from korvel-signal, seeds: $SEEDS; every file byte for byte"
echo "and no other file."
