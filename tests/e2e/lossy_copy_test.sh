#!/usr/bin/env bash
# tools/lossy_copy.sh: a rendered side through each lossy codec and back, in the container
# and at the rate the codec gives, as long as the side, louder where the bitrate is higher;
# and korvel-extract reading every copy at the settings files are shared at, byte for byte
# (doubtful bytes flagged allowed: exit 0 or 6).
source "$2/tests/e2e/programs_lib.sh"
command -v ffprobe >/dev/null || fail "ffmpeg is not installed"
COPY=$SOURCE_DIR/tools/lossy_copy.sh
make_lvt own.lvt D0 OWN01 4000 40FF 4000
# Below full scale: a codec's ringing on a full-scale square wave would clip.
"$SIGNAL" own.lvt side.wav --bits 16 --pilot1 1500 --pilot2 800 --swing 128 || fail "no side"
"$SIGNAL" own.lvt stereo.wav --bits 16 --pilot1 1500 --pilot2 800 --swing 128 --stereo same
length=$(soxi -D side.wav 2>/dev/null)

probe() { ffprobe -v error -show_entries "stream=$1" -of csv=p=0 "$2"; }
# codec setting input output | codec in the output, rate, channels
while read -r codec setting input out want_codec rate channels; do
    "$COPY" "$codec" "$setting" "$input" "$out" || fail "$codec $setting: the script failed"
    [[ $(probe codec_name "$out") == "$want_codec" ]] || fail "$codec: $(probe codec_name "$out")"
    [[ $(probe sample_rate "$out") == "$rate" ]] || fail "$codec: rate $(probe sample_rate "$out")"
    [[ $(probe channels "$out") == "$channels" ]] || fail "$codec: $(probe channels "$out") channels"
    copy_length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out")
    awk -v a="$length" -v b="$copy_length" 'BEGIN { exit !(b > a - 0.1 && b < a + 0.1) }' ||
        fail "$codec: $copy_length s long, the side $length s"
    status=0
    "$EXTRACT" -o "x-$out" "$out" > report.txt 2>&1 || status=$?
    [[ $status == 0 || $status == 6 ]] || fail "$codec $setting: exit $status: $(cat report.txt)"
    cmp -s own.lvt "x-$out/${out%.*}/01-OWN01.lvt" || fail "$codec $setting: the file differs"
done <<'COPIES'
vorbis 0 side.wav v0.ogg vorbis 44100 1
opus 32 side.wav o32.opus opus 48000 1
mp3 64 side.wav m64.wav pcm_s16le 44100 1
mp3 128 side.wav m128.wav pcm_s16le 44100 1
aac 64 side.wav a64.wav pcm_s16le 44100 1
vorbis 0 stereo.wav v0s.ogg vorbis 44100 2
COPIES
pass "every codec: its container, rate, channels and length, and the file read back"

# The setting is the codec's: a higher bitrate or quality takes more bytes.
"$COPY" opus 96 side.wav o96.opus
"$COPY" vorbis 6 side.wav v6.ogg
(($(stat -c %s o96.opus) > 2 * $(stat -c %s o32.opus))) || fail "opus 96 is no larger than 32"
(($(stat -c %s v6.ogg) > 2 * $(stat -c %s v0.ogg))) || fail "vorbis q6 is no larger than q0"
pass "the bitrate and the quality are the codec's"

for bad in "flac 5 side.wav x.flac" "mp3 fast side.wav x.wav" "opus 32 missing.wav x.opus" "opus 32"; do
    # shellcheck disable=SC2086
    if "$COPY" $bad 2>/dev/null; then fail "accepted: $bad"; fi
done
pass "bad arguments refused"
