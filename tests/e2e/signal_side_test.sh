#!/usr/bin/env bash
# The test-signal writer's side options: a whole side of several images in the audio format
# asked, that sox reads as such; a clean 8-bit side whose first file the converter reads
# back; a seed that repeats a worn case exactly; and options that do not go together refused.
source "$2/tests/e2e/programs_lib.sh"
command -v soxi >/dev/null || fail "sox is not installed"
image=$SOURCE_DIR/examples/DEMO.LVT
short=(--pilot1 400 --pilot2 300 --file-gap 0.2)

# format bits stereo | soxi type, precision, channels, rate
while read -r format bits stereo rate type precision channels; do
    out=$WORK/side.$format
    stereo_opt=()
    [[ $stereo != - ]] && stereo_opt=(--stereo "$stereo")
    "$SIGNAL" "$image" "$image" "$out" "${short[@]}" --format "$format" --bits "$bits" \
        --rate "$rate" "${stereo_opt[@]}" || fail "refused $format $bits $stereo"
    [[ $(soxi -t "$out") == "$type" ]] || fail "$format: type $(soxi -t "$out")"
    [[ $(soxi -p "$out") == "$precision" ]] || fail "$format $bits: precision $(soxi -p "$out")"
    [[ $(soxi -c "$out") == "$channels" ]] || fail "$format: channels $(soxi -c "$out")"
    [[ $(soxi -r "$out") == "$rate" ]] || fail "$format: rate $(soxi -r "$out")"
done <<'CASES'
wav 8 - 44100 wav 8 1
wav 16 dead 48000 wav 16 2
wav float noise 96000 wav 25 2
wavex 24 inverted 44100 wav 24 2
w64 32 - 22050 w64 32 1
aiff 16 same 32000 aiff 16 2
flac 24 - 48000 flac 24 1
CASES
pass "every format as asked"

"$SIGNAL" "$image" "$image" "$WORK/clean.wav" "${short[@]}" --add-basic 700 \
    || fail "a clean side was refused"
"$CONVERT" "$WORK/clean.wav" "$WORK/first.lvt" >/dev/null 2>&1 || fail "the converter did not read it"
cmp -s "$image" "$WORK/first.lvt" || fail "the first file did not come back"
pass "the converter reads the first file of a clean side"

# --pilot1 and --pilot2 on a side: each period more is one pilot period longer, 30 samples
# on castool's timing, 28.1 (333 + 305 us) on the machine's.
frames() {  # frames TIMING PILOT1 PILOT2
    "$SIGNAL" "$image" "$WORK/p.wav" --bits 16 --timing "$1" --pilot1 "$2" --pilot2 "$3" \
        || fail "--pilot1 $2 refused"
    soxi -s "$WORK/p.wav" 2>/dev/null
}
while read -r timing p1 p2 more1 more2 want; do
    base=$(frames "$timing" "$p1" "$p2")
    longer=$(frames "$timing" "$more1" "$more2")
    diff=$((longer - base))
    ((diff >= want - 1 && diff <= want + 1)) ||
        fail "$timing: --pilot1 $p1 -> $more1, --pilot2 $p2 -> $more2: $diff samples more, not $want"
done <<'PILOTS'
castool 400 300 1400 300 30000
castool 400 300 400 1300 30000
castool 400 300 100 300 -9000
machine 400 300 1400 300 28136
machine 400 300 1400 1300 56272
PILOTS
pass "--pilot1 and --pilot2 set the pilots of a side, period by period"

# --lead on a side: the same recording that many samples later, at any rate and speed.
for case in "44100 1" "22050 1" "48000 1.1"; do
    read -r rate speed <<< "$case"
    "$SIGNAL" "$image" "$WORK/l0.raw.wav" --bits 16 --rate "$rate" --speed "$speed"
    "$SIGNAL" "$image" "$WORK/l1.raw.wav" --bits 16 --rate "$rate" --speed "$speed" --lead 12345
    a=$(soxi -s "$WORK/l0.raw.wav" 2>/dev/null) b=$(soxi -s "$WORK/l1.raw.wav" 2>/dev/null)
    ((b - a == 12345)) || fail "--lead 12345 at $rate Hz, speed $speed: $((b - a)) samples more"
    cmp -s <(tail -c +$((44 + 2 * 12345 + 1)) "$WORK/l1.raw.wav") <(tail -c +45 "$WORK/l0.raw.wav") ||
        fail "--lead at $rate Hz, speed $speed: not the same recording later"
done
pass "--lead moves a side's files by whole samples"

# A second channel of its own: other files (the converter reads each channel's first file),
# or the same files with damage drawn from another seed.
make_lvt other.lvt D0 OTHER 5000 50FF 5000
"$SIGNAL" "$image" "$WORK/two.wav" "${short[@]}" --stereo other:other.lvt --bits 16 ||
    fail "--stereo other:FILE refused"
[[ $(soxi -c "$WORK/two.wav") == 2 ]] || fail "--stereo other: not two channels"
for channel in 1 2; do
    sox -V1 -D "$WORK/two.wav" -b 8 -e unsigned-integer "$WORK/ch$channel.wav" remix "$channel"
    "$CONVERT" "$WORK/ch$channel.wav" "$WORK/ch$channel.lvt" >/dev/null 2>&1 ||
        fail "channel $channel did not convert"
done
cmp -s "$image" "$WORK/ch1.lvt" || fail "the left channel does not hold the first side's file"
cmp -s other.lvt "$WORK/ch2.lvt" || fail "the right channel does not hold the other file"
"$SIGNAL" "$image" "$WORK/s1.wav" --stereo other --body-dropouts 2 --other-seed 1 --seed 1
"$SIGNAL" "$image" "$WORK/s9.wav" --stereo other --body-dropouts 2 --other-seed 9 --seed 1
sox "$WORK/s1.wav" "$WORK/s1r.wav" remix 2
sox "$WORK/s1.wav" "$WORK/s1l.wav" remix 1
sox "$WORK/s9.wav" "$WORK/s9r.wav" remix 2
cmp -s "$WORK/s1l.wav" "$WORK/s1r.wav" || fail "one seed on both channels gave two signals"
cmp -s "$WORK/s1l.wav" "$WORK/s9r.wav" && fail "--other-seed did not move the damage"
pass "a second channel of its own: other files, or damage at other moments"

worn=(--timing machine --hiss 0.1 --swing 40 --dc -20 --band-pass --speed 1.05 --wow 1,0.7
      --jitter 1 --dropouts 2,3)
"$SIGNAL" "$image" "$WORK/w1.wav" "${worn[@]}" --seed 5 || fail "worn side refused"
"$SIGNAL" "$image" "$WORK/w2.wav" "${worn[@]}" --seed 5
"$SIGNAL" "$image" "$WORK/w3.wav" "${worn[@]}" --seed 6
cmp -s "$WORK/w1.wav" "$WORK/w2.wav" || fail "one seed gave two recordings"
cmp -s "$WORK/w1.wav" "$WORK/w3.wav" && fail "two seeds gave one recording"
pass "a seed repeats a worn side"

for bad in "--format mp3" "--bits 12" "--stereo left" "--timing fast" "--gap-level up" \
           "--swing 0" "--dc 600" "--speed 9" "--dropouts 1.5" "--hiss 0.1 --short 4" \
           "--hiss 0.1 --gap-low" "--rate 2000000 --hiss 0.1" "--format w64 --chunks" \
           "--stereo other:" "--stereo other:a.lvt," "--hum 0.5,50,1,1,1" "--hum 0.5," \
           "--clicks -1" "--level-control 0" "--level-control 1.5" "--dc-steps 1.5" \
           "--speed-ramp 0.9" "--print-through 3" "--print-through -26,1,sideways" \
           "--noise-before 5,talk" "--body-dropouts 1,10,2" "--cut -1" "--flip-at x"; do
    # shellcheck disable=SC2086
    if "$SIGNAL" "$image" "$WORK/bad.wav" $bad 2>/dev/null; then fail "accepted $bad"; fi
done
[[ -e $WORK/bad.wav ]] && fail "wrote a recording for bad options"
"$SIGNAL" "$image" "$WORK/flac.flac" --format flac --bits float 2>/dev/null \
    && fail "flac took float samples"
printf 'not a tape image' > "$WORK/junk.lvt"
"$SIGNAL" "$image" "$WORK/junk.lvt" "$WORK/junk.wav" --hiss 0.1 2>/dev/null \
    && fail "accepted a file without the signature"
[[ -e $WORK/junk.wav ]] && fail "wrote a side with a bad image in it"
help=$("$SIGNAL" --help)
for option in --dropouts --body-dropouts --hum --clicks --level-control --dc-steps --speed-ramp \
    --print-through --noise-before --test-tones --cut --flip-at --other-seed; do
    grep -q -- "$option" <<< "$help" || fail "the help lacks $option"
done
"$SIGNAL" "$image" "$WORK/gone.wav" --stereo other:"$WORK/missing.lvt" 2>/dev/null &&
    fail "accepted a missing file for the second channel"
[[ -e $WORK/gone.wav ]] && fail "wrote a side with a missing file for its second channel"
pass "bad side options and files are refused"
