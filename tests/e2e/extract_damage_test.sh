#!/usr/bin/env bash
# korvel-extract through damage inside the bodies: dropouts (the level falling to 10-15 % for
# 20-30 ms), each row on both timings, at 44.1 and 22.05 kHz (read from the smoothed samples),
# the first also at 11.025 kHz (read from the half periods). The bodies go on after every
# dropout: each file comes back complete and as long as it was (a BASIC file may lose pad zeros
# after its end link to a dropout there), the bytes after a dropout in
# their places; a byte the damage changed is reported at its offset (a framing error or
# doubtful), and on castool's timing, whose halves are even, read from the samples, every byte
# comes back as it was (the half periods give the bytes under a dropout as damaged).
source "$2/tests/e2e/programs_lib.sh"
make_lvt long.lvt D0 DMG01 4000 42FF 4000
make_basic_lvt basic.lvt
# name|korvel-signal options|rates
ROWS=(
    "three dropouts of 20 ms at 15 %|--body-dropouts 3,20,0.15|44100 22050 11025"
    "three dropouts of 30 ms at 10 %|--body-dropouts 3,30,0.1|44100 22050"
    "six dropouts of 10 ms at 20 %|--body-dropouts 6,10,0.2|44100 22050"
)
# Every byte that differs from the image lies among the offsets the report gives.
check_file() {  # check_file IMAGE OUT JSON INDEX WHOLE: prints the reason it fails, if any
    perl -MJSON::PP -e '
        my ($image, $out, $json, $index, $whole) = @ARGV;
        local $/;
        open my $fh, "<", $json or die; my $j = decode_json(<$fh>);
        my $f = $j->{recordings}[0]{files}[$index] or do { print "no file $index"; exit };
        open my $a, "<:raw", $image or die; my $want = <$a>;
        open my $b, "<:raw", $out or do { print "$out missing"; exit }; my $got = <$b>;
        $f->{status} eq "complete" or do { print "$f->{name}: $f->{status}"; exit };
        # A BASIC file is whole without the pad zeros after its end link; a dropout there may
        # take some, the file is no shorter otherwise.
        my $pad = length($got) < length($want) ? substr($want, length($got)) : "";
        $want = substr($want, 0, length($got))
            if $f->{type} eq "D3" && $pad =~ /^\0{1,7}$/;
        length($got) == length($want) or do { print "$f->{name}: ", length($got), " bytes"; exit };
        my %told = map { $_ => 1 } @{$f->{framing_errors}}, @{$f->{doubtful}};
        for my $i (0 .. length($want) - 1) {
            next if substr($got, $i, 1) eq substr($want, $i, 1);
            print "$f->{name}: byte $i differs" if $whole;
            print "$f->{name}: byte $i differs unreported" unless $told{$i};
            exit;
        }
    ' "$@"
}
run_row() {  # run_row INDEX TIMING RATE: writes the result file, "ok" or the reason
    local i=$1 timing=$2 rate=$3 name opts
    IFS='|' read -r name opts _ <<< "${ROWS[$i]}"
    local dir=row$i-$timing-$rate result=row$i-$timing-$rate.result
    mkdir -p "$dir"
    # shellcheck disable=SC2086
    "$SIGNAL" long.lvt basic.lvt "$dir/side.wav" --file-gap 1 --timing "$timing" --rate "$rate" \
        --bits 16 --seed $((i + 3)) $opts > "$dir/signal.txt" 2>&1 ||
        { echo "korvel-signal refused: $(cat "$dir/signal.txt")" > "$result"; return; }
    local status=0
    "$EXTRACT" -o "$dir/out" "$dir/side.wav" > "$dir/report.txt" 2>&1 || status=$?
    "$EXTRACT" --list --json "$dir/side.wav" > "$dir/report.json" 2>/dev/null || true
    local whole=0 why
    [[ $timing == castool && $rate != 11025 ]] && whole=1
    why=$(check_file long.lvt "$dir/out/side/01-DMG01.lvt" "$dir/report.json" 0 $whole)
    [[ -z $why ]] && why=$(check_file basic.lvt "$dir/out/side/02-BAS.lvt" "$dir/report.json" 1 $whole)
    [[ -z $why && $(ls "$dir/out/side" | grep -c "\.lvt$") != 2 ]] && why="files: $(ls "$dir/out/side" | tr '\n' ' ')"
    # Bytes read over a dropout are doubtful at least: the run says so.
    [[ -z $why && $status != 6 && $status != 1 ]] && why="exit status $status"
    if [[ -n $why ]]; then
        echo "$why; report: $(cat "$dir/report.txt")" > "$result"
    else
        echo ok > "$result"
    fi
}
labels=()
for i in "${!ROWS[@]}"; do
    IFS='|' read -r _ _ rates <<< "${ROWS[$i]}"
    for timing in castool machine; do
        for rate in $rates; do
            while (($(jobs -rp | wc -l) >= 4)); do wait -n || true; done
            run_row "$i" $timing $rate &
            labels+=("$i $timing $rate")
        done
    done
done
wait
failed=0
for label in "${labels[@]}"; do
    read -r i timing rate <<< "$label"
    result=$(cat "row$i-$timing-$rate.result")
    if [[ $result == ok ]]; then
        echo "  ok: ${ROWS[$i]%%|*}, $timing, $rate Hz"
    else
        echo "  FAILED: ${ROWS[$i]%%|*}, $timing, $rate Hz: $result" >&2
        failed=1
    fi
done
((failed == 0)) || fail "a body did not go on through its damage"
pass "bodies read on through dropouts"
