#!/usr/bin/env bash
# korvel-extract on what a worn cassette and a cheap deck give: each row of the table below is
# a recording written by korvel-signal in one condition (or several at once), seeded so it
# repeats, with no option given to korvel-extract. Every file must come back byte for byte,
# with exit status 0, or 6 (doubtful bytes) where hiss is part of the condition; the report
# names the polarity and the pilot's frequency found.
source "$2/tests/e2e/programs_lib.sh"
need_corpus bstect.lvt

# Two small files to a side: a binary one and a BASIC one, whose end only silence tells.
make_lvt own.lvt D0 OWN01 4000 45FF 4000
perl -e 'print "LVOV/2.0/", pack("C", 0xD3), pack("a6", "BAS"),
         pack("v", 0x2410), pack("v", 10), "\x95 \"HI\"\0", pack("v", 0), "\0" x 7' > basic.lvt
SHORT="--pilot1 1500 --pilot2 800 --file-gap 1"

# name|korvel-signal options|statuses allowed|polarity|pilot in Hz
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

run_row() {  # run_row INDEX: writes row-INDEX.result, "ok" or the reason
    local i=$1 name opts allowed polarity hz
    IFS='|' read -r name opts allowed polarity hz <<< "${ROWS[$i]}"
    local dir=row$i
    mkdir -p "$dir"
    # shellcheck disable=SC2086
    if ! "$SIGNAL" own.lvt basic.lvt "$dir/side.wav" --bits 8 $SHORT --seed $((i + 7)) $opts \
        > "$dir/signal.txt" 2>&1; then
        echo "korvel-signal refused: $(cat "$dir/signal.txt")" > "row-$i.result"
        return
    fi
    local status=0
    "$EXTRACT" -o "$dir/out" "$dir/side.wav" > "$dir/report.txt" 2>&1 || status=$?
    local why=""
    [[ " $allowed " == *" $status "* ]] || why="exit status $status, not $allowed"
    [[ -z $why ]] && ! cmp -s own.lvt "$dir/out/01-OWN01.lvt" && why="01-OWN01.lvt differs"
    [[ -z $why ]] && ! cmp -s basic.lvt "$dir/out/02-BAS.lvt" && why="02-BAS.lvt differs"
    [[ -z $why && $(ls "$dir/out" | wc -l) != 2 ]] && why="files: $(ls "$dir/out" | tr '\n' ' ')"
    if [[ -z $why ]]; then
        # The rows of the report: the polarity, and the pilot's frequency within 5 % (wow
        # moves it by up to 4 % wherever the pilot happens to fall, jitter by a little).
        local rows
        rows=$(grep -E '^0[12] ' "$dir/report.txt" | awk '{print $3, $4}')
        while read -r found sign; do
            [[ $sign == "$polarity" ]] || why="polarity $sign, not $polarity"
            ((found * 100 >= hz * 95 && found * 100 <= hz * 105)) || why="pilot $found Hz, not about $hz"
        done <<< "$rows"
        [[ $(wc -l <<< "$rows") == 2 ]] || why="report rows: $rows"
    fi
    if [[ $status == 6 ]] && ! grep -q "сомнительные байты" "$dir/report.txt"; then
        why="exit 6 with no doubtful bytes in the report"
    fi
    if [[ -n $why ]]; then
        echo "$why; report: $(cat "$dir/report.txt")" > "row-$i.result"
    else
        echo ok > "row-$i.result"
    fi
}

for i in "${!ROWS[@]}"; do run_row "$i" & done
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
((failed == 0)) || fail "some worn recordings did not come back whole"
pass "every condition of the table: both files byte for byte, polarity and speed reported"

# A file read right through hiss of half the swing, but with bytes whose bits sat close to
# their decision point: exit 6, the file written whole, the doubtful offsets in the report
# and in the JSON. Hiss that heavy moves the pilot's measure by up to 1.3 % either way from
# seed to seed (1452 to 1476 Hz over seeds 1 to 4), so the pilot is checked to within 2 %.
"$SIGNAL" "$CORPUS/bstect.lvt" hiss.wav --bits 8 --hiss 0.5 --seed 1 > /dev/null
status=0
"$EXTRACT" -o hiss hiss.wav > report.txt 2>&1 || status=$?
[[ $status == 6 ]] || fail "heavy hiss: exit status $status, not 6: $(cat report.txt)"
cmp -s "$CORPUS/bstect.lvt" hiss/01-BSTECT.lvt || fail "heavy hiss: the file differs"
grep -q "^01 .* полный, сомнительные байты: [0-9]* ([0-9]*, [0-9]*, [0-9]*, ...)$" report.txt ||
    fail "heavy hiss: the report: $(cat report.txt)"
status=0
"$EXTRACT" --list --json hiss.wav > report.json || status=$?
[[ $status == 6 ]] || fail "heavy hiss --json: exit status $status"
perl -MJSON::PP -e 'local $/; my $f = decode_json(<STDIN>)->{recordings}[0]{files}[0];
    @{$f->{doubtful}} > 3 && !@{$f->{framing_errors}} && $f->{polarity} eq "normal" &&
    abs($f->{pilot_hz} - 1470) <= 30 or die' < report.json || fail "heavy hiss: the JSON: $(cat report.json)"
pass "doubtful bytes: exit 6, the offsets in the report and the JSON"

# --inverse says the polarity instead of finding it; the files are the same.
"$EXTRACT" --list --inverse row0/side.wav > report.txt
[[ $(grep -cE '^0[12] .{16} -  ' report.txt) == 2 ]] || fail "--inverse: $(cat report.txt)"
pass "--inverse overrides the polarity found"
