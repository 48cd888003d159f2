#!/usr/bin/env bash
# korvel-extract on a side that begins with test tones (sine pairs of 440 + 660 Hz, then
# 1500 + 1470 Hz, as a deck's test tape or a sound program's calibration gives): the tones make
# no file and no pilot, so the files after them come back whole, each where its own pilot
# begins, on both timings and at the common rates.
source "$2/tests/e2e/programs_lib.sh"
make_lvt own.lvt D0 OWN01 4000 40FF 4000
make_basic_lvt basic.lvt
TONES=20
for timing in castool machine; do
    for rate in 44100 22050 11025; do
        label="$timing, $rate Hz"
        "$SIGNAL" own.lvt basic.lvt side.wav --timing $timing --rate $rate --bits 16 \
            --test-tones $TONES >/dev/null || fail "korvel-signal refused: $label"
        rm -rf out
        status=0
        "$EXTRACT" -o out side.wav > report.txt 2>&1 || status=$?
        [[ $status == 0 || $status == 6 ]] || fail "$label: exit status $status: $(cat report.txt)"
        [[ $(cd out/side && ls -- *.lvt | tr '\n' ' ') == "01-OWN01.lvt 02-BAS.lvt " ]] ||
            fail "$label: files $(ls out/side | tr '\n' ' '): $(cat report.txt)"
        cmp -s own.lvt out/side/01-OWN01.lvt || fail "$label: 01-OWN01.lvt differs"
        cmp -s basic.lvt out/side/02-BAS.lvt || fail "$label: 02-BAS.lvt differs"
        # The first file begins where the tones end, not inside them.
        first=$({ "$EXTRACT" --list --json side.wav || true; } | perl -MJSON::PP -e 'local $/;
            print decode_json(<STDIN>)->{recordings}[0]{files}[0]{sample}')
        ((first * 10 >= (TONES * 10 - 1) * rate)) ||
            fail "$label: the first file placed at sample $first, inside the tones"
    done
done
pass "test tones make no file"
