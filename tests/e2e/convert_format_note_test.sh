#!/usr/bin/env bash
# korvel-convert given a WAV whose header declares anything but 8-bit mono: it still skips
# the 44-byte header unread and converts the bytes after it as 8-bit mono, exactly as before,
# and says so in one line on standard error that names korvel-extract. The variants below
# differ from a plain recording in their header fields alone, so every other thing the
# program does (the summary, the exit status, the LVT file) must be that recording's.
source "$(dirname "$0")/convert_lib.sh"

make_lvt tape.lvt D0 NOTE01 4000 40FF 4000
record tape.lvt plain.wav
convert plain.wav plain.lvt
expect_status 0 "the plain 8-bit mono recording"
[[ ! -s err.txt ]] || fail "an 8-bit mono recording got a word on standard error: $(cat err.txt)"
cp out.txt plain.out
plain_status=$status

# patched SRC DST OFFSET BYTES...: a copy with the bytes at OFFSET replaced.
patched() {
    perl -e 'my ($src, $dst, $at, @b) = @ARGV; open my $f, "<:raw", $src or die; local $/; my $d = <$f>;
             substr($d, $at, scalar @b) = pack("C*", @b); open my $o, ">:raw", $dst or die; print $o $d' "$@"
}
patched plain.wav bits16.wav 34 16 0
patched plain.wav stereo.wav 22 2 0
patched plain.wav float.wav 20 3 0 && patched float.wav float.wav 34 32 0
patched plain.wav nowav.wav 0 74 85 78 75   # "JUNK": no WAV header at all
# 8-bit mono still, in the big-endian RIFX form and as WAVE_FORMAT_EXTENSIBLE: no line.
patched plain.wav rifx.wav 0 82 73 70 88 && patched rifx.wav rifx.wav 20 0 1 0 1 && patched rifx.wav rifx.wav 34 0 8
patched plain.wav extensible.wav 20 254 255
patched rifx.wav rifx16.wav 34 0 16

for case in bits16.wav:"16 бит, каналов: 1" stereo.wav:"8 бит, каналов: 2" float.wav:"не PCM, каналов: 1" \
            rifx16.wav:"16 бит, каналов: 1" nowav.wav: rifx.wav: extensible.wav:; do
    wav=${case%%:*} format=${case#*:}
    convert "$wav" "${wav%.wav}.lvt"
    [[ $status == "$plain_status" ]] || fail "$wav: exit status $status, not $plain_status"
    diff <(sed 1d out.txt) <(sed 1d plain.out) >/dev/null || fail "$wav: the summary differs: $(cat out.txt)"
    cmp -s "${wav%.wav}.lvt" plain.lvt || fail "$wav: the LVT file differs from the plain recording's"
    if [[ -z $format ]]; then
        [[ ! -s err.txt ]] || fail "$wav: what is no WAV or is 8-bit mono got a word on standard error: $(cat err.txt)"
        continue
    fi
    [[ $(wc -l < err.txt) == 1 ]] || fail "$wav: not one line on standard error: $(cat err.txt)"
    grep -qF "korvel-convert: $wav: " err.txt && grep -qF "($format)" err.txt &&
        grep -qF "korvel-extract" err.txt || fail "$wav: the line: $(cat err.txt)"
done
pass "16-bit, stereo and float headers: one line naming korvel-extract, the run unchanged; none for 8-bit mono or no WAV"

# What sox writes, and one too short for a block: the note comes with message 3 too.
sox -D plain.wav -b 16 -c 2 real16.wav
convert real16.wav real16.lvt
grep -qF "(16 бит, каналов: 2)" err.txt || fail "a 16-bit stereo WAV from sox: $(cat err.txt)"
sox -n -r 44100 -b 16 -c 2 short16.wav trim 0 0.1
convert short16.wav short16.lvt
expect_status 3 "a 16-bit WAV shorter than a block"
grep -q "Ошибка чтения файла" err.txt && grep -qF "korvel-extract" err.txt ||
    fail "the short 16-bit WAV: $(cat err.txt)"
pass "a WAV from sox, and one shorter than a block, get the line as well"

# A named pipe as the recording is refused as before: never opened to look at its header.
mkfifo pipe.wav
status=0
timeout 10 "$CONVERT" pipe.wav pipe.lvt > out.txt 2> err.txt || status=$?
expect_status 1 "a named pipe as the recording"
grep -qF "korvel-extract" err.txt && fail "a named pipe got the format line: $(cat err.txt)"
pass "a named pipe is refused as before, with no look at a header"
