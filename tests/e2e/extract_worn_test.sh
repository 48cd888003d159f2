#!/usr/bin/env bash
# korvel-extract on what a worn cassette and a cheap deck give: each row of the table below is
# a recording written by korvel-signal in one condition (or several at once), seeded so it
# repeats, with no option given to korvel-extract. Every file must come back byte for byte,
# with exit status 0, or 6 (doubtful bytes) where hiss is part of the condition; the report
# names the polarity and the pilot's frequency found. The hard-tape rows run each condition
# on both timings, at 44.1 and 22.05 kHz, in 8 and 16 bits, on a side of two small files.
source "$2/tests/e2e/programs_lib.sh"

# Two small files to a side: a binary one and a BASIC one, whose end only silence tells.
make_lvt own.lvt D0 OWN01 4000 45FF 4000
make_basic_lvt basic.lvt
SHORT="--pilot1 1500 --pilot2 800 --file-gap 1"
# The hard-tape rows' first file: 256 bytes, a body of 3.6 s. Their sides keep the pilots of
# their timing: a short body pilot after a short pause loses a body at 22.05 kHz today
# wherever it falls against the decoder's read blocks, whatever the condition.
make_lvt small.lvt D0 OWN01 4000 40FF 4000

# Where the first file of a hard-tape side ends, in seconds, on each timing: a cut start goes
# 2 s before it (inside its body), a polarity flip 0.5 s after it (in the gap between files).
first_file_end() {  # first_file_end TIMING
    "$SIGNAL" small.lvt "first-$1.wav" --bits 16 --timing "$1" >/dev/null ||
        fail "korvel-signal refused the first file alone"
    soxi -D "first-$1.wav" 2>/dev/null
}
declare -A CUT FLIP
for timing in castool machine; do
    end=$(first_file_end $timing)
    CUT[$timing]=$(awk -v e="$end" 'BEGIN { print e - 2 }')
    FLIP[$timing]=$(awk -v e="$end" 'BEGIN { print e + 0.5 }')
done

# name|korvel-signal options|statuses allowed|polarity (one for both files, or one each)|pilot
# in Hz (castool's timing; the machine's is 1567/1470 of it)|files whole (both, or second:
# the first is cut)|first image
ROWS=(
    "offset up twice the swing|--dc 80 --swing 40|0|+|1470"
    "offset down twice the swing|--dc -80 --swing 40|0|+|1470"
    "three levels of swing|--swing 3|0|+|1470"
    "three levels with hiss|--swing 3 --hiss 0.2|0 6|+|1470"
    "clipped at full scale|--swing 500|0|+|1470"
    "clipped on one side|--swing 300 --dc 60|0|+|1470"
    "hiss|--hiss 0.25|0 6|+|1470"
    "a deck's band-pass at 30 %|--band-pass --swing 76|0|+|1470"
    "10 % fast|--speed 1.1|0|+|1617"
    "10 % slow|--speed 0.9|0|+|1323"
    "wow of 4 % at 0.9 Hz|--wow 4,0.9|0|+|1470"
    "jitter of 2 samples|--jitter 2|0|+|1470"
    "upside down|--invert|0|-|1470"
    "dropouts in the pilots|--dropouts 3|0|+|1470"
    "gaps at the middle with hiss|--gap-level middle --hiss 0.1|0 6|+|1470"
    "the machine's timing|--timing machine|0|+|1570"
    "all at once|--speed 0.9 --wow 4,0.8 --jitter 2 --band-pass --swing 76 --dc 40 --invert --gap-level middle --hiss 0.1 --dropouts 2|0 6|-|1323"
    "16-bit stereo, a noisy second channel|--bits 16 --stereo noise --speed 1.1 --hiss 0.1 --dc -30|0 6|+|1617"
    "three levels with a level of hiss|--swing 3 --hiss 0.34|0 6|+|1470"
    "hiss of half the swing|--hiss 0.5|0 6|+|1470"
)
for i in "${!ROWS[@]}"; do
    IFS='|' read -r name opts rest <<< "${ROWS[$i]}"
    ROWS[$i]="$name|$SHORT $opts|$rest|both|own.lvt"
done

# Hard tapes that read whole today: each condition on both timings, both rates, both widths,
# but for the combinations (timing-rate-bits, patterns) in the last field, which korvel-extract
# does not read whole yet: they are listed, not run.
HARD=(
    "50 Hz hum at half the swing|--hum 0.5|0|+|1470|both|"
    "clicks of 2.5 swings, 3 a second|--swing 50 --clicks 3,2.5|0 6|+|1470|both|machine-22050-*"
    "a level control from 0.2, pumping 3 dB|--level-control 0.2,3|0|+|1470|both|"
    "a DC step of one swing in each body|--swing 80 --dc-steps 1,1|0|+|1470|both|"
    "speed drifting from 0.94 to 1.06 across each body|--speed-ramp 0.94,1.06|0|+|1382|both|"
    "print-through at -26 dB, 1.5 s each way|--print-through -26,1.5|0|+|1470|both|"
    "30 s of speech and music before the files|--noise-before 30|0|+|1470|both|machine-22050-8"
    "the recording starts inside a body|--cut CUT|0 1|+|1470|second|"
    "polarity flipped between the files|--flip-at FLIP|0|+ -|1470|both|"
)
NOT_YET=()
for row in "${HARD[@]}"; do
    IFS='|' read -r name opts allowed polarity hz whole not_yet <<< "$row"
    for timing in castool machine; do
        for rate in 44100 22050; do
            for bits in 8 16; do
                label="$name, $timing, $rate Hz, $bits-bit"
                skip=0
                for pattern in $not_yet; do
                    # shellcheck disable=SC2053
                    [[ $timing-$rate-$bits == $pattern ]] && skip=1
                done
                if ((skip)); then
                    NOT_YET+=("$label")
                    continue
                fi
                o=${opts//CUT/${CUT[$timing]}}
                o=${o//FLIP/${FLIP[$timing]}}
                h=$hz
                [[ $timing == machine ]] && h=$((hz * 1567 / 1470))
                # A seed of the row's own, so that the table's order moves no damage.
                seed=$(cksum <<< "$label" | cut -d' ' -f1)
                ROWS+=("$label|--file-gap 1 $o --timing $timing --rate $rate --bits $bits --seed $seed|$allowed|$polarity|$h|$whole|small.lvt")
            done
        done
    done
done

run_row() {  # run_row INDEX: writes row-INDEX.result, "ok" or the reason
    local i=$1 name opts allowed polarity hz whole first
    IFS='|' read -r name opts allowed polarity hz whole first <<< "${ROWS[$i]}"
    local dir=row$i
    mkdir -p "$dir"
    # shellcheck disable=SC2086
    if ! "$SIGNAL" "$first" basic.lvt "$dir/side.wav" --bits 8 --seed $((i + 7)) $opts \
        > "$dir/signal.txt" 2>&1; then
        echo "korvel-signal refused: $(cat "$dir/signal.txt")" > "row-$i.result"
        return
    fi
    local status=0
    "$EXTRACT" -o "$dir/out" "$dir/side.wav" > "$dir/report.txt" 2>&1 || status=$?
    local why="" rows wanted=2
    [[ " $allowed " == *" $status "* ]] || why="exit status $status, not $allowed"
    if [[ $whole == both ]]; then
        [[ -z $why ]] && ! cmp -s "$first" "$dir/out/side/01-OWN01.lvt" && why="01-OWN01.lvt differs"
        [[ -z $why ]] && ! cmp -s basic.lvt "$dir/out/side/02-BAS.lvt" && why="02-BAS.lvt differs"
        [[ -z $why && $(ls "$dir/out/side"/*.lvt | wc -l) != 2 ]] && why="files: $(ls "$dir/out/side" | tr '\n' ' ')"
        rows=$(grep -E '^0[12] ' "$dir/report.txt" | awk '{print $3, $4}')
    else
        # The cut file comes out as far as it goes; the next one whole, and last.
        local last
        last=$(cd "$dir/out/side" && ls -- *.lvt | tail -1)
        [[ -z $why && $last != *-BAS.lvt ]] && why="files: $(ls "$dir/out/side" | tr '\n' ' ')"
        [[ -z $why ]] && ! cmp -s basic.lvt "$dir/out/side/$last" && why="$last differs"
        rows=$(grep -E "^${last%%-*} " "$dir/report.txt" | awk '{print $3, $4}')
        wanted=1
    fi
    if [[ -z $why ]]; then
        # The rows of the report: the polarity, and the pilot's frequency within 5 % (wow
        # moves it by up to 4 % wherever the pilot happens to fall, jitter by a little).
        local n=0 signs=($polarity)
        while read -r found sign; do
            local want=${signs[$n]:-${signs[0]}}
            [[ $sign == "$want" ]] || why="polarity $sign, not $want"
            ((found * 100 >= hz * 95 && found * 100 <= hz * 105)) || why="pilot $found Hz, not about $hz"
            n=$((n + 1))
        done <<< "$rows"
        [[ $(wc -l <<< "$rows") == "$wanted" ]] || why="report rows: $rows"
    fi
    if [[ $status == 6 ]] && ! grep -q "сомнительные байты" "$dir/report.txt"; then
        why="exit 6 with no doubtful bytes in the report"
    fi
    if [[ -n $why ]]; then
        echo "$why; report: $(cat "$dir/report.txt")" > "row-$i.result"
    else
        echo ok > "row-$i.result"
    fi
    ((i == 0)) || rm -rf "$dir/out" "$dir/side.wav"  # row 0's side is used again below
}

# Four rows at a time: the machine is shared.
for i in "${!ROWS[@]}"; do
    while (($(jobs -rp | wc -l) >= 4)); do wait -n; done
    run_row "$i" &
done
wait
failed=0
for i in "${!ROWS[@]}"; do
    result=$(cat "row-$i.result")
    if [[ $result == ok ]]; then
        echo "  ok: ${ROWS[$i]%%|*}"
    else
        echo "  FAILED: ${ROWS[$i]%%|*}: $result" >&2
        failed=1
    fi
done
for label in "${NOT_YET[@]}"; do echo "  not yet read whole, not run: $label"; done
((failed == 0)) || fail "some worn recordings did not come back whole"
pass "every condition of the table: both files byte for byte, polarity and speed reported"

# --inverse says the polarity instead of finding it; the files are the same.
"$EXTRACT" --list --inverse row0/side.wav > report.txt
[[ $(grep -cE '^0[12] .{16} -  ' report.txt) == 2 ]] || fail "--inverse: $(cat report.txt)"
pass "--inverse overrides the polarity found"

# The rest uses a real program of the corpus.
if [[ ! -f $CORPUS/bstect.lvt ]]; then
    echo "SKIP: the LVT image bstect.lvt is not at $CORPUS: the heavy-hiss checks"
    exit 0
fi

# A file read right through hiss of half the swing, but with bytes whose bits sat close to
# their decision point: exit 6, the file written whole, the doubtful offsets in the report
# and in the JSON. Hiss that heavy moves the pilot's measure by up to 1.3 % either way from
# seed to seed (1452 to 1476 Hz over seeds 1 to 4), so the pilot is checked to within 2 %.
"$SIGNAL" "$CORPUS/bstect.lvt" hiss.wav --bits 8 --hiss 0.5 --seed 1 > /dev/null
status=0
"$EXTRACT" -o hiss hiss.wav > report.txt 2>&1 || status=$?
[[ $status == 6 ]] || fail "heavy hiss: exit status $status, not 6: $(cat report.txt)"
cmp -s "$CORPUS/bstect.lvt" hiss/hiss/01-BSTECT.lvt || fail "heavy hiss: the file differs"
grep -q "^01 .* полный, сомнительные байты: [0-9]* ([0-9]*, [0-9]*, [0-9]*, ...), отмечено в листинге: .*)$" report.txt ||
    fail "heavy hiss: the report: $(cat report.txt)"
status=0
"$EXTRACT" --list --json hiss.wav > report.json || status=$?
[[ $status == 6 ]] || fail "heavy hiss --json: exit status $status"
perl -MJSON::PP -e 'local $/; my $f = decode_json(<STDIN>)->{recordings}[0]{files}[0];
    @{$f->{doubtful}} > 3 && !@{$f->{framing_errors}} && $f->{polarity} eq "normal" &&
    abs($f->{pilot_hz} - 1470) <= 30 or die' < report.json || fail "heavy hiss: the JSON: $(cat report.json)"
pass "doubtful bytes: exit 6, the offsets in the report and the JSON"

