#!/usr/bin/env bash
# korvel-extract --merge on copies of one program that are each damaged somewhere else, none
# of them whole on its own: the same program saved twice on a side, the two channels of a
# stereo side, and two takes of one side played at other speeds and polarities. The merged
# file must come back byte for byte and whole (exit 0), while without --merge the same run
# reports every copy doubtful or incomplete; the copies are still written as before, a later
# version saved under the same name is no copy, and the JSON names the copies used.
#
# The damage, on the machine's timing: hiss of about half the swing, or body dropouts with
# clicks and hiss, each seed fixed so the run repeats and chosen so that no copy reads whole
# alone. The dropouts leave 30 % of the signal: the decoder reads past them with doubtful
# bytes, where deeper ones still end a body.
source "$2/tests/e2e/programs_lib.sh"

make_lvt own.lvt D0 OWN01 4000 45FF 4000
# A later version of it: the same name and addresses, other data.
perl -e 'local $/; my $b = <STDIN>; substr($b, $_, 1) = chr(ord(substr($b, $_, 1)) ^ 0x5A)
         for 22 .. length($b) - 1; print $b' < own.lvt > newer.lvt
SIDE="--bits 8 --pilot1 1500 --pilot2 800 --file-gap 1 --timing machine"

# Every copy row of a plain run's report ($1) doubtful or incomplete: no copy alone is whole.
no_copy_whole() {
    local rows
    rows=$(grep -E '^[0-9]{2} ' "$1")
    [[ -n $rows ]] || fail "no rows in $(cat "$1")"
    if grep -vqE 'неполный|сомнительные' <<< "$rows"; then
        fail "a copy is whole alone, the case tests nothing: $(cat "$1")"
    fi
}

# check_merged NAME REPORT MERGED_LVT STATUS: the merged file byte for byte, the run with
# --merge clean, its merged row whole.
check_merged() {
    local name=$1 report=$2 merged=$3 status=$4
    [[ $status == 0 ]] || fail "$name: exit status $status with --merge; report: $(cat "$report")"
    [[ -f $merged ]] || fail "$name: no $merged; report: $(cat "$report")"
    cmp -s own.lvt "$merged" || fail "$name: the merged file differs: $(cmp own.lvt "$merged")"
    grep -qE '^01  OWN01   B  4000,45FF,4000  1558    [0-9A-F]+ +полный$' "$report" ||
        fail "$name: the merged row is not whole: $(cat "$report")"
}

# --- The same program saved twice on a side, damaged in other places on each copy.
# name|korvel-signal options
TWICE=(
    "hiss of about half the swing|--hiss 0.47 --seed 11"
    "body dropouts, clicks and hiss|--body-dropouts 2,20,0.3 --clicks 3 --hiss 0.3 --seed 1"
)
for row in "${TWICE[@]}"; do
    IFS='|' read -r name opts <<< "$row"
    rm -rf plain out
    # shellcheck disable=SC2086
    "$SIGNAL" own.lvt own.lvt side.wav $SIDE $opts > /dev/null
    status=0
    "$EXTRACT" -o plain side.wav > plain.txt || status=$?
    [[ $status == 6 || $status == 1 ]] || fail "$name: plain exit status $status"
    no_copy_whole plain.txt
    status=0
    "$EXTRACT" --merge -o out side.wav > merged.txt || status=$?
    check_merged "$name" merged.txt out/side/merged/01-OWN01.lvt "$status"
    grep -q '    копии: side.wav #01 моно, side.wav #02 моно$' merged.txt ||
        fail "$name: the copies used: $(cat merged.txt)"
    grep -qE '    исправлено байт: [0-9]+ из side.wav #02 моно$' merged.txt ||
        fail "$name: the bytes mended: $(cat merged.txt)"
    for lvt in 01-OWN01.lvt 02-OWN01.lvt; do
        cmp -s "plain/side/$lvt" "out/side/$lvt" || fail "$name: $lvt not written as without --merge"
    done
    [[ $(ls out/side) == $'01-OWN01.lvt\n02-OWN01.lvt\nmerged\nreport.json\nreport.txt' &&
       $(ls out/side/merged) == 01-OWN01.lvt ]] ||
        fail "$name: written: $(ls -R out)"
    pass "the same program twice on a side, $name: merged whole"
done

# The JSON of a run: one merged program, made of the two copies.
"$SIGNAL" own.lvt own.lvt side.wav $SIDE --hiss 0.47 --seed 11 > /dev/null
"$EXTRACT" --merge --list --json side.wav > merged.json || true
perl -MJSON::PP -e '
    local $/; my $d = decode_json(<STDIN>);
    my @m = @{$d->{merged}};
    die "merged programs: " . scalar(@m) . "\n" unless @m == 1;
    my $from = join " ", map { "$_->{recording}:$_->{index}:$_->{channel}" } @{$m[0]{merged_from}};
    die "merged_from: $from\n" unless $from eq "side.wav:1:mono side.wav:2:mono";
    my @mended = map { $_->{bytes} } @{$m[0]{mended}};
    die "mended: @mended\n" unless @mended == 2 && $mended[0] == 0 && $mended[1] > 0;
    die "doubtful: @{$m[0]{doubtful}}\n" if @{$m[0]{doubtful}};
    die "status: $m[0]{status}\n" unless $m[0]{status} eq "complete";
    die "file under --list: $m[0]{file}\n" if exists $m[0]{file};
    die "written with --list\n" if -e "merged";
' < merged.json || fail "the JSON of the merged program: $(cat merged.json)"
pass "the JSON names the copies, the bytes mended and nothing doubtful"

# --- A program and a later version under its name: no copies, nothing merged.
"$SIGNAL" own.lvt newer.lvt versions.wav $SIDE --seed 3 > /dev/null
status=0
"$EXTRACT" --merge -o versions versions.wav > merged.txt || status=$?
[[ $status == 0 ]] || fail "a later version: exit status $status: $(cat merged.txt)"
grep -qx 'Копий одной программы не найдено.' merged.txt || fail "a later version merged: $(cat merged.txt)"
[[ ! -e versions/versions/merged ]] || fail "a later version: a merged folder"
cmp -s newer.lvt versions/versions/02-OWN01.lvt || fail "a later version: 02-OWN01.lvt differs"
pass "a later version under the same name is no copy"

# --- The two channels of a stereo side, each damaged at other times.
"$SIGNAL" own.lvt stereo.wav $SIDE --stereo other --body-dropouts 2,20,0.3 --clicks 3 --hiss 0.3 \
    --seed 1 --other-seed 41 > /dev/null
for channel in left right; do
    "$EXTRACT" --list --channel "$channel" stereo.wav > "plain-$channel.txt" || true
    no_copy_whole "plain-$channel.txt"
done
status=0
"$EXTRACT" --merge -o stereo stereo.wav > merged.txt || status=$?
check_merged "stereo" merged.txt stereo/stereo/merged/01-OWN01.lvt "$status"
grep -qE '    копии: stereo.wav #01 (левый, stereo.wav #01 правый|правый, stereo.wav #01 левый)$' \
    merged.txt || fail "stereo: the copies used: $(cat merged.txt)"
[[ $(ls stereo/stereo) == $'01-OWN01.lvt\nmerged\nreport.json\nreport.txt' ]] || fail "stereo: written: $(ls stereo/stereo)"
pass "the two channels of a stereo side, merged whole"

# --- Two takes of one side: slow and the right way up, fast and upside down.
"$SIGNAL" own.lvt take1.wav $SIDE --hiss 0.42 --seed 2 --speed 0.95 > /dev/null
"$SIGNAL" own.lvt take2.wav $SIDE --hiss 0.42 --seed 51 --speed 1.06 --invert > /dev/null
"$EXTRACT" --list take1.wav take2.wav > plain.txt || true
no_copy_whole plain.txt
status=0
"$EXTRACT" --merge -o takes take1.wav take2.wav > merged.txt || status=$?
check_merged "two takes" merged.txt takes/take1/merged/01-OWN01.lvt "$status"
grep -q '    копии: take1.wav #01 моно, take2.wav #01 моно$' merged.txt ||
    fail "two takes: the copies used: $(cat merged.txt)"
[[ ! -e takes/take2/merged ]] || fail "two takes: a merged folder for the second take too"
pass "two takes at other speeds and polarities, merged whole"
