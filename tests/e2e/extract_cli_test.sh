#!/usr/bin/env bash
# korvel-extract as a user runs it, on recordings made by castool and sox: the corpus and our
# own images, alone and several to a side, in the formats sound programs write, stereo with a
# dead or noisy channel; the files it writes, the report, and the exit statuses.
source "$2/tests/e2e/programs_lib.sh"
need_corpus aerocobr.lvt bstect.lvt

extract() {
    status=0
    "$EXTRACT" "$@" > out.txt 2> err.txt || status=$?
}
expect_status() { [[ $status == "$1" ]] || fail "$2: exit status $status, not $1 (stderr: $(cat err.txt))"; }
castool_wav() { castool convert lviv "$1" "$2" >/dev/null; }

# Our own images: a binary one, and a BASIC one with its program text and closing zeros.
make_lvt own.lvt D0 OWN01 4000 47FF 4000
make_basic_lvt basic.lvt
castool_wav own.lvt own.wav
castool_wav basic.lvt basic.wav
castool_wav "$CORPUS/aerocobr.lvt" aero.wav
castool_wav "$CORPUS/bstect.lvt" bstect.wav

# Alone: every file byte for byte, named by index and tape name.
for pair in own.wav:own.lvt:01-OWN01.lvt basic.wav:basic.lvt:01-BAS.lvt \
            aero.wav:"$CORPUS/aerocobr.lvt":01-AEROC1.lvt bstect.wav:"$CORPUS/bstect.lvt":01-BSTECT.lvt; do
    IFS=: read -r wav lvt name <<< "$pair"
    rm -rf alone && extract -o alone "$wav"
    expect_status 0 "$wav"
    cmp -s "$lvt" "alone/${wav%.wav}/$name" || fail "$wav: $name is not $lvt byte for byte"
    [[ $(ls alone/"${wav%.wav}"/*.lvt | wc -l) == 1 && -f alone/${wav%.wav}/report.txt &&
       -f alone/${wav%.wav}/report.json ]] || fail "$wav: not one image and the reports: $(ls alone/*)"
    [[ ! -s err.txt ]] || fail "$wav: standard error is no terminal, yet got: $(cat err.txt)"
done
pass "binary and BASIC images, ours and the corpus', come back byte for byte"

# A side: five files with gaps of silence, the same program saved twice among them.
sox -n -r 44100 -c 1 -b 16 gap.wav trim 0 1.5
sox aero.wav gap.wav bstect.wav gap.wav own.wav gap.wav basic.wav gap.wav basic.wav side.wav
expected=("$CORPUS/aerocobr.lvt" "$CORPUS/bstect.lvt" own.lvt basic.lvt basic.lvt)
names=(01-AEROC1.lvt 02-BSTECT.lvt 03-OWN01.lvt 04-BAS.lvt 05-BAS.lvt)
check_side() {  # check_side DIR WHAT
    [[ $(ls "$1"/*.lvt | wc -l) == 5 ]] || fail "$2: files $(ls "$1" | tr '\n' ' ')"
    for i in 0 1 2 3 4; do
        cmp -s "${expected[$i]}" "$1/${names[$i]}" || fail "$2: ${names[$i]} differs"
    done
}
extract -o side side.wav
expect_status 0 "a side of five files"
check_side side/side "a side"
grep -q "^03 .*OWN01 *B *4000,47FF,4000 *2070 *$(lvt_checksum own.lvt) *- *полный$" out.txt ||
    fail "the report's row for the third file: $(cat out.txt)"
grep -q "^02 .*BSTECT *C *2676 " out.txt || fail "the BASIC row shows its body length: $(cat out.txt)"
pass "a side of five files, one saved twice: each in order, byte for byte, reported"

# What sound programs write: bit depths, floats, stereo, other containers and rates.
for format in "s16.wav:-b 16" "s24.wav:-b 24" "s32.wav:-b 32" "float.wav:-e floating-point -b 32" \
            "side.flac:" "side.aiff:" "side.w64:" "r48.wav:-r 48000 -c 2" "r96.wav:-r 96000 -b 24" \
            "ext.wav:-b 24 -c 2 -t wavpcm" "u8.wav:-b 8 -e unsigned-integer"; do
    file=${format%%:*}
    # shellcheck disable=SC2086
    sox -D side.wav ${format#*:} "$file" 2>/dev/null
    rm -rf fmt && extract -o fmt "$file"
    expect_status 0 "$file"
    check_side "fmt/${file%.*}" "$file"
done
pass "16/24/32-bit, float, FLAC, AIFF, W64, 48 and 96 kHz, stereo: the same five files"

# Stereo with one dead or noisy channel, either side; --channel picks one as told.
sox side.wav noise.wav synth whitenoise vol 0.7 2>/dev/null
sox side.wav silent.wav vol 0 2>/dev/null
sox -M noise.wav side.wav noisy_left.wav
sox -M side.wav silent.wav dead_right.wav
for wav in noisy_left.wav dead_right.wav; do
    rm -rf st && extract -o st "$wav"
    expect_status 0 "$wav"
    check_side "st/${wav%.wav}" "$wav"
done
extract --list --channel left noisy_left.wav
expect_status 5 "--channel left on the noise"
extract --list --channel right noisy_left.wav
expect_status 0 "--channel right"
pass "a dead or noisy channel does not spoil the side; --channel left|right obeys"

# No worse than korvel-convert: the first file of a clean 8-bit mono recording is the same.
record "$CORPUS/aerocobr.lvt" SOUND.WAV
"$CONVERT" SOUND.WAV CONVERTED.LVT >/dev/null
rm -rf same && extract -o same SOUND.WAV
expect_status 0 "an 8-bit mono recording"
cmp -s CONVERTED.LVT same/SOUND/01-AEROC1.lvt || fail "the first file differs from korvel-convert's"
pass "on a clean 8-bit mono recording the first file is korvel-convert's, byte for byte"

# Several recordings: a subfolder each, named after it, whatever -j.
for jobs in 1 3; do
    rm -rf many && extract -j "$jobs" -o many aero.wav bstect.wav side.flac
    expect_status 0 "three recordings, -j $jobs"
    cmp -s "$CORPUS/aerocobr.lvt" many/aero/01-AEROC1.lvt || fail "-j $jobs: aero"
    cmp -s "$CORPUS/bstect.lvt" many/bstect/01-BSTECT.lvt || fail "-j $jobs: bstect"
    check_side many/side "-j $jobs: side"
done
pass "several recordings go into subfolders named after them"

# Existing files stay unless --force; --list writes nothing; --json reports the same files.
rm -rf keep && mkdir -p keep/own && echo old > keep/own/01-OWN01.lvt
extract -o keep own.wav
expect_status 4 "an existing file without --force"
[[ $(cat keep/own/01-OWN01.lvt) == old ]] || fail "an existing file was overwritten"
grep -q "keep/own/01-OWN01.lvt: другой файл .*--force" err.txt || fail "the kept file is not named on stderr: $(cat err.txt)"
extract --force -o keep own.wav
expect_status 0 "--force"
cmp -s own.lvt keep/own/01-OWN01.lvt || fail "--force did not write the file"
rm -rf listed && extract --list -o listed side.wav
expect_status 0 "--list"
[[ ! -e listed ]] || fail "--list wrote something"
grep -c "полный$" out.txt | grep -qx 5 || fail "--list reports: $(cat out.txt)"
extract --json --list side.wav
expect_status 0 "--json"
perl -MJSON::PP -e 'local $/; my $j = decode_json(<STDIN>); my @f = @{$j->{recordings}[0]{files}};
    @f == 5 or die "files: " . scalar @f; $f[2]{name} eq "OWN01" && $f[2]{start} eq "4000" &&
    $f[2]{kc} eq $ARGV[0] && $f[3]{letter} eq "C" && $f[0]{status} eq "complete" or die "fields"' \
    "$(lvt_checksum own.lvt)" < out.txt || fail "the JSON report: $(cat out.txt)"
pass "--force, --list and --json"

# Cut short: written as far as it goes, reported incomplete, exit 1.
head -c $(($(stat -c %s own.wav) * 3 / 4)) own.wav > cut.wav
rm -rf cut && extract -o cut cut.wav
expect_status 1 "a cut recording"
size=$(stat -c %s cut/cut/01-OWN01.lvt)
((size > 22 && size < $(stat -c %s own.lvt))) || fail "the cut file holds $size bytes"
cmp -s cut/cut/01-OWN01.lvt <(head -c "$size" own.lvt) || fail "the cut file is not the front of the image"
grep -q "неполный" out.txt || fail "the cut file is not reported incomplete: $(cat out.txt)"
pass "a file cut by the end of the recording is kept and reported incomplete"

# The other statuses: no file, unreadable, bad arguments; --version.
extract --list silent.wav
expect_status 5 "silence"
echo "not audio" > junk.wav
extract --list junk.wav
expect_status 3 "not audio"
extract --list missing.wav
expect_status 3 "a missing recording"
for bad in "--channel up side.wav" "-j 0 side.wav" "--bogus side.wav" ""; do
    # shellcheck disable=SC2086
    extract $bad
    expect_status 2 "arguments '$bad'"
done
extract --version
[[ $status == 0 && $(cat out.txt) == "korvel-extract 1.0.0" ]] || fail "--version: $(cat out.txt)"
extract --help
expect_status 0 "--help"
grep -q -- "--channel" out.txt || fail "--help lacks the options"
pass "exit statuses 5, 3 and 2; --version and --help"
