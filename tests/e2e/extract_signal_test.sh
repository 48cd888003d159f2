#!/usr/bin/env bash
# korvel-extract on whole sides from the test-signal writer: three tape files a side with gaps,
# in the formats and layouts sound programs write (extra header chunks, a dead, noisy or
# inverted second channel), both timings, every gap level, dropouts in the pilots, and a BASIC
# program with its closing zeros after them. Every file comes back byte for byte.
source "$2/tests/e2e/programs_lib.sh"
need_corpus aerocobr.lvt bstect.lvt

make_lvt own.lvt D0 OWN01 4000 43FF 4000
tapes=("$CORPUS/aerocobr.lvt" "$CORPUS/bstect.lvt" own.lvt)
names=(01-AEROC1.lvt 02-BSTECT.lvt 03-OWN01.lvt)

# side OPTIONS...: writes side.snd with the three tapes, extracts it, and checks every file.
side() {
    rm -rf out side.snd
    "$SIGNAL" "${tapes[@]}" side.snd "$@" >/dev/null 2>signal.err || fail "korvel-signal $*: $(cat signal.err)"
    status=0
    "$EXTRACT" -o out side.snd > out.txt 2> err.txt || status=$?
    [[ $status == 0 ]] || fail "$*: exit status $status: $(cat out.txt err.txt)"
    for i in 0 1 2; do
        cmp -s "${tapes[$i]}" "out/side/${names[$i]}" || fail "$*: ${names[$i]} differs ($(ls out/side | tr '\n' ' '))"
    done
}

for opts in "--format wav --bits 8" "--format wav --bits 16 --chunks" "--format wavex --bits 24 --chunks" \
            "--format w64 --bits 32" "--format wav --bits float" "--format aiff --bits 16 --chunks" \
            "--format flac --bits 24" "--format wav --bits 16 --rate 48000" \
            "--format wav --bits 24 --rate 96000"; do
    # shellcheck disable=SC2086
    side $opts
    [[ $(ls out/side/*.lvt | wc -l) == 3 ]] || fail "$opts: $(ls out/side)"
done
pass "every format and bit depth, with and without extra header chunks"

for second in same dead noise inverted; do
    side --bits 16 --stereo "$second"
done
pass "stereo whose second channel is the same, dead, noise or inverted"

for opts in "--timing machine" "--gap-level low" "--gap-level middle" "--file-gap 0.2" \
            "--file-gap 20" "--invert" "--dropouts 3"; do
    # shellcheck disable=SC2086
    side --bits 16 $opts
done
pass "the machine's timing, every gap level, short and long gaps, inverted, dropouts in the pilots"

side --bits 16 --add-basic 400
grep -q "^04 .*C  *[0-9]\+ .*полный$" out.txt || fail "the BASIC program's row: $(cat out.txt)"
basic=(out/side/04-*.lvt)
[[ -f ${basic[0]} ]] || fail "no fourth file: $(ls out/side)"
[[ $(perl -e 'open my $f, "<:raw", $ARGV[0]; local $/; my $b = <$f>; print unpack("C", substr($b, 9, 1))' "${basic[0]}") == 211 ]] ||
    fail "the fourth file is not of type D3"
tail -c 7 "${basic[0]}" | cmp -s - <(head -c 7 /dev/zero) || fail "the BASIC file lacks its closing zeros"
pass "a BASIC program after the others, written up to its closing zeros"
