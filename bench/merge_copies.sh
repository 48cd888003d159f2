#!/usr/bin/env bash
# What --merge brings back: N binary programs, each on a side of its own saved one, two or
# three times, every copy damaged alike in one condition of korvel-signal but each in other
# places (all seeded). A program counts as whole when a file of it is byte for byte right and
# reported complete with nothing doubtful: without --merge one of its copies, with --merge its
# merged file (a program read once is its copy). A file reported whole but wrong is counted
# apart. The copies --merge writes are those a run without it writes, so one run per side
# gives both columns. Prints the README's table.
#
#   bench/merge_copies.sh [BUILD_DIR] [N]
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
PROGRAMS=${2:-8}
EXTRACT=$BUILD_DIR/korvel-extract
SIGNAL=$BUILD_DIR/korvel-signal
for program in "$EXTRACT" "$SIGNAL"; do
    [[ -x $program ]] || { echo "$program is not built" >&2; exit 2; }
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-merge-copies.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# A binary program of its own for every number: 1 KiB at 4000h, data drawn from the number.
for ((p = 1; p <= PROGRAMS; p++)); do
    perl -e '
        my $p = $ARGV[0]; srand($p);
        print "LVOV/2.0/", pack("C", 0xD0), pack("a6", sprintf("P%02d", $p)),
              pack("v3", 0x4000, 0x43FF, 0x4000), pack("C*", map { int(rand(256)) } 1 .. 1024);
    ' "$p" > "p$p.lvt"
done

# label|korvel-signal options (the machine's timing, short pilots)
CONDITIONS=(
    "hiss 0.45|--hiss 0.45"
    "hiss 0.5|--hiss 0.5"
    "body dropouts (2 of 20 ms at 30 %), clicks 3/s, hiss 0.3|--body-dropouts 2,20,0.3 --clicks 3 --hiss 0.3"
)
SIDE="--bits 8 --timing machine --pilot1 1500 --pilot2 800 --file-gap 1"

# One side: prints "PLAIN MERGED WRONG_PLAIN WRONG_MERGED", each 0 or 1.
side() {  # side CONDITION_INDEX COPIES PROGRAM
    local c=$1 k=$2 p=$3 opts dir="run-$1-$2-$3" images=()
    IFS='|' read -r _ opts <<< "${CONDITIONS[$c]}"
    for ((i = 0; i < k; i++)); do images+=("p$p.lvt"); done
    mkdir -p "$dir"
    # shellcheck disable=SC2086
    "$SIGNAL" "${images[@]}" "$dir/side.wav" $SIDE $opts --seed $((1000 * c + 10 * p + k)) > /dev/null
    "$EXTRACT" --merge --json -o "$dir/out" "$dir/side.wav" > "$dir/report.json" 2> /dev/null || true
    perl -MJSON::PP -e '
        my ($dir, $lvt) = @ARGV;
        local $/;
        open my $f, "<", "$dir/report.json" or die; my $d = decode_json(<$f>);
        open my $g, "<:raw", $lvt or die; my $want = <$g>;
        my $same = sub { open my $h, "<:raw", $_[0] or return 0; my $b = <$h>; $b eq $want };
        my $whole = sub { $_[0]{status} eq "complete" && !@{$_[0]{doubtful}} &&
                          !@{$_[0]{framing_errors} // []} };
        my ($plain, $merged, $wrong_plain, $wrong_merged) = (0, 0, 0, 0);
        for my $file (@{$d->{recordings}[0]{files}}) {
            next unless $whole->($file);
            if ($same->($file->{file})) { $plain = 1 } else { $wrong_plain = 1 }
        }
        my @merged = @{$d->{merged}};
        ($merged, $wrong_merged) = ($plain, $wrong_plain) unless @merged;
        for my $m (@merged) {
            next unless $whole->($m);
            if ($same->($m->{file})) { $merged = 1 } else { $wrong_merged = 1 }
        }
        print "$plain $merged $wrong_plain $wrong_merged\n";
    ' "$dir" "p$p.lvt" > "$dir/result"
}

jobs_running() { jobs -rp | wc -l; }
for c in "${!CONDITIONS[@]}"; do
    for k in 1 2 3; do
        for ((p = 1; p <= PROGRAMS; p++)); do
            while (($(jobs_running) >= 4)); do wait -n; done
            side "$c" "$k" "$p" &
        done
    done
done
wait

echo "| Damage on every copy (machine timing) | Copies | Whole without --merge | Whole with --merge | Called whole but wrong |"
echo "|---|---|---|---|---|"
for c in "${!CONDITIONS[@]}"; do
    IFS='|' read -r label _ <<< "${CONDITIONS[$c]}"
    for k in 1 2 3; do
        read -r plain merged wrong_plain wrong_merged < <(cat run-"$c"-"$k"-*/result |
            awk '{a += $1; b += $2; c += $3; d += $4} END {print a + 0, b + 0, c + 0, d + 0}')
        echo "| $label | $k | $plain of $PROGRAMS | $merged of $PROGRAMS | $wrong_plain / $wrong_merged |"
    done
done
