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
           "--hiss 0.1 --gap-low" "--rate 2000000 --hiss 0.1" "--format w64 --chunks"; do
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
"$SIGNAL" --help | grep -q -- '--dropouts' || fail "the help lacks the side options"
pass "bad side options and files are refused"
