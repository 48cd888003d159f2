#!/usr/bin/env bash
# korvel-extract on how tape files lie on a side, through the real programs: a text file as the
# machine's SAVE sends it (one header, then every 256-byte block after a pilot of its own) comes
# back as one complete file equal to what SAVE wrote; damage inside its blocks never leaves a
# shorter file nor a wrong byte unreported; a stereo side whose channels carry different
# programs gives both.
source "$2/tests/e2e/programs_lib.sh"
need_corpus aerocobr.lvt
SAVED=$CORPUS/../ea/bstect-save.lvt
[[ -f $SAVED ]] || { echo "SKIP: the SAVE image is not at $SAVED"; exit 77; }

# extract NAME OPTIONS...: writes NAME.wav from the SAVE image and extracts it into NAME/.
extract() {
    local name=$1
    shift
    "$SIGNAL" "$SAVED" "$name.wav" "$@" > /dev/null 2> signal.err || fail "korvel-signal $*: $(cat signal.err)"
    status=0
    "$EXTRACT" --json -o "$name" "$name.wav" > "$name.json" 2> "$name.err" || status=$?
}

for opts in "--timing machine" "--timing machine --bits 16 --rate 22050" "--timing castool" \
            "--timing machine --bits 16 --stereo same"; do
    # shellcheck disable=SC2086
    extract side $opts
    [[ $status == 0 ]] || fail "$opts: exit status $status: $(cat side.json side.err)"
    [[ $(ls side | wc -l) == 1 ]] || fail "$opts: the blocks made files of their own: $(ls side | tr '\n' ' ')"
    cmp -s "$SAVED" side/01-BSTECT.lvt || fail "$opts: 01-BSTECT.lvt is not what SAVE wrote"
    grep -q '"status": "complete"' side.json || fail "$opts: not called complete: $(cat side.json)"
    rm -rf side
done
pass "a text file in the machine's blocks, and in castool's one body, is one complete file"

# unreported REPORT.JSON WRITTEN: the LVT offsets where WRITTEN differs from what SAVE wrote
# and the report names neither a framing error nor a doubtful byte.
unreported() {
    perl -e '
        local $/; open my $j, "<", $ARGV[0] or die; my $json = <$j>;
        my %told;
        for my $list ($json =~ /"(?:framing_errors|doubtful)": \[([^\]]*)\]/g) { $told{$_} = 1 for split /, /, $list }
        open my $a, "<:raw", $ARGV[1] or die; open my $b, "<:raw", $ARGV[2] or die;
        my ($x, $y) = (<$a>, <$b>);
        my @silent = grep { substr($x, $_, 1) ne substr($y, $_, 1) && !$told{$_} } 0 .. length($x) - 1;
        print "@silent";
    ' "$1" "$SAVED" "$2"
}

for seed in 1 2 3 4; do
    extract worn --timing machine --body-dropouts 2,25 --seed "$seed"
    [[ $(ls worn | wc -l) == 1 ]] || fail "seed $seed: $(ls worn | tr '\n' ' ')"
    size=$(stat -c %s worn/01-BSTECT.lvt)
    [[ $size == "$(stat -c %s "$SAVED")" ]] || fail "seed $seed: $size bytes, shorter than the file"
    if ! cmp -s "$SAVED" worn/01-BSTECT.lvt; then
        [[ $status != 0 ]] || fail "seed $seed: a wrong file, exit status 0"
        silent=$(unreported worn.json worn/01-BSTECT.lvt)
        [[ -z $silent ]] || fail "seed $seed: wrong bytes not reported at $silent"
    fi
    rm -rf worn
done
pass "dropouts inside the blocks: the file keeps its length, and every wrong byte is reported"

make_lvt own.lvt D0 OWN01 4000 41FF 4000
"$SIGNAL" "$CORPUS/aerocobr.lvt" two.wav --bits 16 --stereo other:own.lvt > /dev/null 2> signal.err ||
    fail "korvel-signal: $(cat signal.err)"
status=0
"$EXTRACT" -o two two.wav > two.txt 2>&1 || status=$?
[[ $status == 0 ]] || fail "two programs, one a channel: exit status $status: $(cat two.txt)"
cmp -s "$CORPUS/aerocobr.lvt" two/01-AEROC1.lvt || fail "the left channel's program: $(ls two | tr '\n' ' ')"
cmp -s own.lvt two/02-OWN01.lvt || fail "the right channel's program: $(ls two | tr '\n' ' ')"
[[ $(ls two | wc -l) == 2 ]] || fail "files: $(ls two | tr '\n' ' ')"
pass "a stereo side with another program on each channel gives both"
