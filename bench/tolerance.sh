#!/usr/bin/env bash
# How much of each worn-tape condition korvel-extract survives, next to korvel-convert (the
# fixed-threshold decoder of the interactive program) on the very same recordings. For each
# condition alone, korvel-signal writes the corpus image aerocobr.lvt (a binary file: the
# converter reads every body as a binary one) as an 8-bit mono WAV at
# each value of a sweep, mild to severe, all with one seed; a value is survived when the file
# comes back byte for byte. The table gives the worst value survived before the first loss
# ("-" when even the mildest is lost).
#
#   bench/tolerance.sh [BUILD_DIR] [SEED]
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
SEED=${2:-1}
SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
IMAGE=$SOURCE_DIR/../shared/corpus/lvt/aerocobr.lvt
for program in korvel-signal korvel-extract korvel-convert; do
    [[ -x $BUILD_DIR/$program ]] || { echo "$BUILD_DIR/$program is not built" >&2; exit 2; }
done
[[ -f $IMAGE ]] || { echo "the corpus image $IMAGE is missing" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-tolerance.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# condition|what the value is|korvel-signal options with V for the value|values, mild to severe
CONDITIONS=(
    "DC offset up, swing 40|levels|--swing 40 --dc V|0 20 40 60 80 100"
    "DC offset down, swing 40|levels|--swing 40 --dc -V|0 20 40 60 80 100"
    "swing|levels peak to peak|--swing V|255 64 16 8 4 3 2 1"
    "clipping|swing in levels (255 is full scale)|--swing V|255 300 400 500"
    "hiss|sigma / swing|--hiss V|0 0.05 0.1 0.15 0.2 0.25 0.3 0.35 0.4 0.45 0.5 0.55 0.6"
    "hiss on a swing of 3 levels|sigma in levels|--swing 3 --hiss V/3|0 0.3 0.6 0.75 1"
    "deck band-pass (150 Hz - 3.5 kHz)|swing in levels|--band-pass --swing V|255 128 76 40 20 10"
    "speed, fast|speed|--speed V|1 1.05 1.1 1.15 1.2 1.25 1.3"
    "speed, slow|speed|--speed V|1 0.95 0.9 0.85 0.8 0.75 0.7"
    "wow at 0.9 Hz|per cent|--wow V,0.9|0 1 2 4 6 8 10"
    "jitter|samples per half period|--jitter V|0 1 2 3 4 5 6"
    "dropouts of 4 ms|per pilot|--dropouts V|0 1 2 4 8 16"
    "dropouts, 3 per pilot|milliseconds each|--dropouts 3,V|2 4 8 16 32"
    "upside down|-|--invert|yes"
    "gaps at the middle, with hiss|sigma / swing|--gap-level middle --hiss V|0 0.05 0.1 0.2 0.3 0.4 0.5"
)

# One point: writes "extract convert" as 1 (whole) or 0 into WORK/C-I.result.
point() {  # point C I OPTIONS...
    local c=$1 i=$2
    shift 2
    local dir=$WORK/$c-$i
    mkdir -p "$dir"
    # shellcheck disable=SC2068
    "$BUILD_DIR/korvel-signal" "$IMAGE" "$dir/s.wav" --bits 8 --seed "$SEED" $@ > /dev/null 2>&1 || {
        echo "0 0" > "$dir.result"
        return
    }
    local e=0 v=0
    "$BUILD_DIR/korvel-extract" -o "$dir/x" "$dir/s.wav" > /dev/null 2>&1 || true
    [[ $(ls "$dir/x/s"/*.lvt 2>/dev/null | wc -l) == 1 ]] && cmp -s "$IMAGE" "$dir/x/s/"*.lvt && e=1
    "$BUILD_DIR/korvel-convert" "$dir/s.wav" "$dir/c.lvt" < /dev/null > /dev/null 2>&1 || true
    cmp -s "$IMAGE" "$dir/c.lvt" && v=1
    echo "$e $v" > "$dir.result"
    rm -rf "$dir"
}
export -f point
export BUILD_DIR IMAGE SEED WORK

jobs=()
for c in "${!CONDITIONS[@]}"; do
    IFS='|' read -r _ _ options values <<< "${CONDITIONS[$c]}"
    i=0
    for v in $values; do
        local_options=${options//V\/3/$(awk -v v="$v" 'BEGIN { print v / 3 }')}
        jobs+=("$c $i ${local_options//V/$v}")
        i=$((i + 1))
    done
done
printf '%s\n' "${jobs[@]}" | xargs -P "${TOLERANCE_JOBS:-6}" -L 1 bash -c 'point "$@"' _

worst() {  # worst C COLUMN VALUES...: the last value survived before the first loss
    local c=$1 column=$2 i=0 last="-"
    shift 2
    for v in "$@"; do
        read -r e k < "$WORK/$c-$i.result"
        local ok=$e
        [[ $column == convert ]] && ok=$k
        [[ $ok == 1 ]] || break
        last=$v
        i=$((i + 1))
    done
    echo "$last"
}

echo "| condition (alone) | value | korvel-extract | korvel-convert |"
echo "|---|---|---|---|"
for c in "${!CONDITIONS[@]}"; do
    IFS='|' read -r name unit _ values <<< "${CONDITIONS[$c]}"
    # shellcheck disable=SC2086
    echo "| $name | $unit | $(worst "$c" extract $values) | $(worst "$c" convert $values) |"
done
echo
echo "Image aerocobr.lvt ($(stat -c %s "$IMAGE") bytes), 8-bit mono WAV at 44.1 kHz from korvel-signal, seed $SEED;"
echo "the worst value of each sweep at which the file still came back byte for byte."
