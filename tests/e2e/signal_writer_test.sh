#!/usr/bin/env bash
# The test-signal writer's command line: a recording of a tape image at a chosen rate, timing
# and polarity that sox reads as 8-bit mono and the batch converter turns back into the image;
# bad options are refused.
source "$2/tests/e2e/programs_lib.sh"
command -v sox >/dev/null || fail "sox is not installed"

image=$SOURCE_DIR/examples/DEMO.LVT
"$SIGNAL" "$image" "$WORK/a.wav" --rate 11025 --short 3,4 --long 7,8 --pilot1 300 \
    --pilot2 250 --gap 100 --gap-low --lead 50 --tail 7 --high 140 --low 128 \
    || fail "the writer refused good options"
[[ $(soxi -r "$WORK/a.wav") == 11025 ]] || fail "the rate is not in the header"
[[ $(soxi -c "$WORK/a.wav") == 1 && $(soxi -b "$WORK/a.wav") == 8 ]] || fail "not 8-bit mono"
"$CONVERT" "$WORK/a.wav" "$WORK/a.lvt" >/dev/null 2>&1 || fail "the converter did not read it"
cmp -s "$image" "$WORK/a.lvt" || fail "the image did not come back"
pass "custom timing and levels round trip"

"$SIGNAL" "$image" "$WORK/up.wav" --short 4,9 --long 8,18
"$SIGNAL" "$image" "$WORK/b.wav" --short 4,9 --long 8,18 --invert
# Upside down: every sample of the signal swapped between the two levels.
cmp -s "$WORK/up.wav" "$WORK/b.wav" && fail "--invert changed nothing"
[[ $(od -An -tu1 -j44 -N1 "$WORK/up.wav") -eq 255 && $(od -An -tu1 -j44 -N1 "$WORK/b.wav") -eq 0 ]] \
    || fail "the first sample is not swapped"
"$CONVERT" --inverse "$WORK/b.wav" "$WORK/b.lvt" >/dev/null 2>&1 || fail "--inverse did not read it"
cmp -s "$image" "$WORK/b.lvt" || fail "the inverted image did not come back"
pass "an inverted recording reads back with --inverse"

for bad in "--short 0" "--high 128" "--low 129" "--rate x" "--pilot1" "--bogus 1"; do
    # shellcheck disable=SC2086
    if "$SIGNAL" "$image" "$WORK/c.wav" $bad 2>/dev/null; then fail "accepted $bad"; fi
done
printf 'not a tape image' > "$WORK/junk.lvt"
"$SIGNAL" "$WORK/junk.lvt" "$WORK/c.wav" 2>/dev/null && fail "accepted a file without the signature"
[[ -e $WORK/c.wav ]] && fail "wrote a recording for bad input"
# Read whole first: grep -q leaving early would break the pipe under pipefail.
grep -q 'usage: korvel-signal' <<< "$("$SIGNAL" --help)" || fail "no help"
pass "bad options and files are refused"
