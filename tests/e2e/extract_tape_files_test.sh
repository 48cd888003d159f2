#!/usr/bin/env bash
# korvel-extract on how tape files lie on a side, through the real programs: a text file as the
# machine's SAVE sends it (one header, then every 256-byte block after a pilot of its own) comes
# back as one complete file equal to what SAVE wrote; damage inside its blocks never leaves a
# shorter file nor a wrong byte unreported; a stereo side whose channels carry different
# programs gives both, and of a side damaged on each channel at other moments every file comes
# from the channel it reads better on.
source "$2/tests/e2e/programs_lib.sh"
need_corpus aerocobr.lvt
SAVED=$CORPUS/../ea/bstect-save.lvt
[[ -f $SAVED ]] || { echo "SKIP: the SAVE image is not at $SAVED"; exit 77; }

# extract NAME OPTIONS...: writes NAME.wav from the SAVE image and extracts it; its files go
# to out/NAME/ (a folder per recording).
extract() {
    local name=$1
    shift
    "$SIGNAL" "$SAVED" "$name.wav" "$@" > /dev/null 2> signal.err || fail "korvel-signal $*: $(cat signal.err)"
    status=0
    rm -rf out
    "$EXTRACT" --json -o out "$name.wav" > "$name.json" 2> "$name.err" || status=$?
}
# images DIR: the tape images written into DIR, one a line.
images() { ls "$1" | grep '\.lvt$' || true; }

for opts in "--timing machine" "--timing machine --bits 16 --rate 22050" "--timing castool" \
            "--timing machine --bits 16 --stereo same"; do
    # shellcheck disable=SC2086
    extract side $opts
    [[ $status == 0 ]] || fail "$opts: exit status $status: $(cat side.json side.err)"
    [[ $(images out/side | wc -l) == 1 ]] || fail "$opts: the blocks made files of their own: $(images out/side | tr '\n' ' ')"
    cmp -s "$SAVED" out/side/01-BSTECT.lvt || fail "$opts: 01-BSTECT.lvt is not what SAVE wrote"
    grep -q '"status": "complete"' side.json || fail "$opts: not called complete: $(cat side.json)"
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
    [[ $(images out/worn | wc -l) == 1 ]] || fail "seed $seed: $(images out/worn | tr '\n' ' ')"
    size=$(stat -c %s out/worn/01-BSTECT.lvt)
    [[ $size == "$(stat -c %s "$SAVED")" ]] || fail "seed $seed: $size bytes, shorter than the file"
    if ! cmp -s "$SAVED" out/worn/01-BSTECT.lvt; then
        [[ $status != 0 ]] || fail "seed $seed: a wrong file, exit status 0"
        silent=$(unreported worn.json out/worn/01-BSTECT.lvt)
        [[ -z $silent ]] || fail "seed $seed: wrong bytes not reported at $silent"
    fi
done
pass "dropouts inside the blocks: the file keeps its length, and every wrong byte is reported"

make_lvt own.lvt D0 OWN01 4000 41FF 4000
"$SIGNAL" "$CORPUS/aerocobr.lvt" two.wav --bits 16 --stereo other:own.lvt > /dev/null 2> signal.err ||
    fail "korvel-signal: $(cat signal.err)"
status=0
"$EXTRACT" -o two two.wav > two.txt 2>&1 || status=$?
[[ $status == 0 ]] || fail "two programs, one a channel: exit status $status: $(cat two.txt)"
cmp -s "$CORPUS/aerocobr.lvt" two/two/01-AEROC1.lvt || fail "the left channel's program: $(images two/two | tr '\n' ' ')"
cmp -s own.lvt two/two/02-OWN01.lvt || fail "the right channel's program: $(images two/two | tr '\n' ' ')"
[[ $(images two/two | wc -l) == 2 ]] || fail "files: $(images two/two | tr '\n' ' ')"
pass "a stereo side with another program on each channel gives both"

# scores REPORT.JSON: one line a file: its name, 1 when complete, its bytes framed right, its
# framing errors and its doubtful bytes.
scores() {
    perl -ne 'while (/"name": "([^"]*)".*?"bytes": (\d+).*?"status": "(\w+)", "framing_errors": \[([^\]]*)\], "doubtful": \[([^\]]*)\]/g) {
        my @f = split /, /, $4; my @d = split /, /, $5;
        printf "%s %d %d %d %d\n", $1, $3 eq "complete" ? 1 : 0, $2 - @f, scalar @f, scalar @d }' "$1"
}
for seed in 5 6 7; do
    "$SIGNAL" "$CORPUS/aerocobr.lvt" own.lvt worn2.wav --bits 16 --stereo other --seed "$seed" \
        --body-dropouts 3,40,0.02 --hiss 0.3 > /dev/null 2> signal.err || fail "korvel-signal: $(cat signal.err)"
    for channel in left right best; do
        option=()
        [[ $channel == best ]] || option=(--channel "$channel")
        "$EXTRACT" --list --json "${option[@]}" worn2.wav > "$channel.json" || true
        scores "$channel.json" > "$channel.scores"
    done
    # Each file as kept is at least as good as the better of its copies on the two channels
    # (found by name), by the order complete, then more bytes framed right, then fewer framing
    # errors, then fewer doubtful bytes. What damage made of noise on one channel alone is
    # kept too; it is not compared.
    perl -e '
        sub rows { open my $f, "<", $_[0] or die; my %by; for (<$f>) { my @x = split; $by{$x[0]} //= \@x } \%by }
        my ($left, $right, $kept) = map { rows($_) } @ARGV;
        sub key { my $x = shift; sprintf "%d %06d %06d %06d", $x->[1], $x->[2], 999999 - $x->[3], 999999 - $x->[4] }
        for my $name ("AEROC1", "OWN01") {
            die "$name: not kept\n" unless $kept->{$name};
            my ($want) = sort { $b cmp $a } map { key($_) } grep { defined } $left->{$name}, $right->{$name};
            die "$name: kept @{$kept->{$name}}, a copy scored $want\n" if key($kept->{$name}) lt $want;
        }' left.scores right.scores best.scores || fail "seed $seed: a worse copy kept"
done
pass "a side damaged on both channels at other moments: of each file the better copy is kept"

# The signal on the right channel alone (a dead left one): the mix and the right channel read
# it, the left one finds nothing, and by default the right channel's files are kept.
"$SIGNAL" "$CORPUS/aerocobr.lvt" own.lvt left_signal.wav --bits 16 --stereo dead > /dev/null 2> signal.err ||
    fail "korvel-signal: $(cat signal.err)"
sox left_signal.wav right_signal.wav remix 2 1 2> sox.err || fail "sox: $(cat sox.err)"
for channel in mix right best left; do
    option=()
    [[ $channel == best ]] || option=(--channel "$channel")
    rm -rf "on_$channel"
    status=0
    "$EXTRACT" "${option[@]}" -o "on_$channel" right_signal.wav > "on_$channel.txt" 2>&1 || status=$?
    if [[ $channel == left ]]; then
        [[ $status == 5 ]] || fail "--channel left on a dead left channel: exit status $status, not 5"
        continue
    fi
    [[ $status == 0 ]] || fail "$channel: exit status $status: $(cat "on_$channel.txt")"
    cmp -s "$CORPUS/aerocobr.lvt" "on_$channel/right_signal/01-AEROC1.lvt" || fail "$channel: 01-AEROC1.lvt differs"
    cmp -s own.lvt "on_$channel/right_signal/02-OWN01.lvt" || fail "$channel: 02-OWN01.lvt differs"
done
grep -q "канал: правый" on_best.txt || fail "the report names another channel: $(head -1 on_best.txt)"
pass "the signal on the right channel: --channel mix and right read it, left finds nothing"
