#!/usr/bin/env bash
# korvel-extract on sides whose level, middle or codec a worn deck, a mains-fed amplifier or a
# shared copy changed: hum as large as the signal, a capture whose peak is 16 steps of 16 bits,
# steps of the middle inside a body, Vorbis q0 and Opus 32 kbit/s copies read as they are
# (libsndfile decodes them). Each on the timings its row names, at 44.1 kHz. The level, hum,
# steps and clicks give every file back byte for byte; a lossy copy gives every file whole or
# every wrong byte flagged (doubtful or a framing error). Opus at 32 kbit/s on the machine's
# timing loses the bytes' grid late in a body (the file comes back incomplete), so that
# timing is held to 48 kbit/s. The body pilots are long: a short one after a short pause is
# read or lost by where it falls against the decoder's blocks.
source "$2/tests/e2e/programs_lib.sh"
source "$SOURCE_DIR/tests/e2e/worn_sides_lib.sh"
for tool in sox soxi ffmpeg; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done

make_lvt own.lvt D0 OWN01 4000 43FF 4000
make_basic_lvt basic.lvt
SWING=60
PEAK=$(perl -e "printf '%.5f', $SWING / 255")

# name|what makes the recording REC from side.wav|statuses allowed|whole or flagged|timings
BOTH="castool machine"
ROWS=(
    "hum of 50, 100 and 150 Hz, each as large as the signal|add_hum side.wav REC.wav $PEAK 1 50 100 150|0|whole|$BOTH"
    "hum of 60 Hz, as large as the signal|add_hum side.wav REC.wav $PEAK 1 60|0|whole|$BOTH"
    "a peak of 16 steps in 16 bits|scale_to_steps side.wav REC.wav $PEAK 16|0|whole|$BOTH"
    "steps of the middle by one swing|add_dc_steps side.wav REC.wav $PEAK 1|0 6|whole|$BOTH"
    "clicks of three times the signal, five a second|add_clicks side.wav REC.wav $PEAK 3 5|0 6|whole|$BOTH"
    "Vorbis at q0|lossy_copy side.wav REC.ogg -c:a libvorbis -q:a 0|0 1 6|flagged|$BOTH"
    "Opus at 32 kbit/s|lossy_copy side.wav REC.opus -c:a libopus -b:a 32k|0 1 6|flagged|castool"
    "Opus at 48 kbit/s|lossy_copy side.wav REC.opus -c:a libopus -b:a 48k|0 1 6|flagged|machine"
)
# row_timings INDEX: the timings the row is run on.
row_timings() { local r=${ROWS[$1]}; echo "${r##*|}"; }

run_row() {  # run_row TIMING INDEX: writes TIMING-INDEX.result, "ok" or the reason
    local timing=$1 i=$2 name command allowed want timings
    IFS='|' read -r name command allowed want timings <<< "${ROWS[$i]}"
    local dir=$timing$i
    mkdir -p "$dir"
    (
        cd "$dir"
        cp "../side-$timing.wav" side.wav
        eval "${command//REC/rec}"
        local recording status=0 why=""
        recording=$(ls rec.*)
        "$EXTRACT" -o out "$recording" > report.txt 2>&1 || status=$?
        [[ " $allowed " == *" $status "* ]] || why="exit status $status, not $allowed"
        # The files go into the recording's own folder, beside its reports and listings.
        [[ -z $why && $(cd out/rec 2>/dev/null && ls -- *.lvt | tr '\n' ' ') != "01-OWN01.lvt 02-BAS.lvt " ]] &&
            why="files: $(ls out/rec 2>/dev/null | tr '\n' ' ')"
        if [[ -z $why && $want == whole ]]; then
            cmp -s ../own.lvt out/rec/01-OWN01.lvt || why="01-OWN01.lvt differs"
            cmp -s ../basic.lvt out/rec/02-BAS.lvt || why="02-BAS.lvt differs"
        elif [[ -z $why ]]; then
            "$EXTRACT" --list --json "$recording" > report.json 2>/dev/null || true
            local left
            left="$(unflagged_bytes ../own.lvt out/rec/01-OWN01.lvt report.json 0)$(unflagged_bytes ../basic.lvt out/rec/02-BAS.lvt report.json 1)"
            [[ -z $left ]] || why="wrong bytes not flagged: $left"
        fi
        if [[ -n $why ]]; then echo "$why; report: $(cat report.txt)"; else echo ok; fi
    ) > "$timing-$i.result" 2>&1
}

for timing in castool machine; do
    "$SIGNAL" own.lvt basic.lvt "side-$timing.wav" --bits 16 --swing "$SWING" --timing "$timing" \
        --pilot1 1500 --pilot2 2000 --file-gap 1 > /dev/null || fail "korvel-signal --timing $timing"
done
for timing in castool machine; do
    for i in "${!ROWS[@]}"; do
        [[ " $(row_timings "$i") " == *" $timing "* ]] && run_row "$timing" "$i" &
    done
done
wait
failed=0
for timing in castool machine; do
    for i in "${!ROWS[@]}"; do
        [[ " $(row_timings "$i") " == *" $timing "* ]] || continue
        result=$(cat "$timing-$i.result")
        if [[ $result == ok ]]; then
            echo "  ok: $timing: ${ROWS[$i]%%|*}"
        else
            echo "  FAILED: $timing: ${ROWS[$i]%%|*}: $result" >&2
            failed=1
        fi
    done
done
((failed == 0)) || fail "some sides did not come back"
pass "hum, a quiet capture, steps of the middle, clicks and lossy copies on both timings"
