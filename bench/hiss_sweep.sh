#!/usr/bin/env bash
# How many seeds of hiss korvel-extract reads whole, per timing and sample rate: a side of a
# binary file and a BASIC file (tests/e2e/hiss_sides_lib.sh) in 16 bits, on castool's timing
# and the machine's, at 44.1 and 48 kHz with hiss of sigma 0.5 of the swing, 32 kHz with 0.35
# and 22.05 kHz with 0.3 (the limits the README gives). A seed reads whole when both files
# come back byte for byte, no other file is made and the exit status is 0 or 6. Prints one
# line per row: the seeds read whole of those tried, the bytes that differ from the image and
# are neither doubtful nor framing errors in the report (which must be none), and the seeds
# lost with why.
#
#   bench/hiss_sweep.sh [BUILD_DIR] [SEEDS]
#   SEEDS: a list or a range, "1-40" (default) or "3 9 17"; environment: JOBS (4), ROWS
#   (timing,rate,sigma triples to run instead of the eight above, e.g. "machine,48000,0.5")
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
SEEDS=${2:-1-40}
SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
EXTRACT=$BUILD_DIR/korvel-extract
SIGNAL=$BUILD_DIR/korvel-signal
JOBS=${JOBS:-4}
for program in "$EXTRACT" "$SIGNAL"; do
    [[ -x $program ]] || { echo "$program is not built" >&2; exit 2; }
done
if [[ $SEEDS =~ ^([0-9]+)-([0-9]+)$ ]]; then
    SEEDS=$(seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}")
fi
read -r -a seeds <<< "$(echo $SEEDS)"
ROWS=${ROWS:-"castool,44100,0.5 machine,44100,0.5 castool,48000,0.5 machine,48000,0.5
castool,32000,0.35 machine,32000,0.35 castool,22050,0.3 machine,22050,0.3"}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-hiss-sweep.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
fail() { echo "$*" >&2; exit 2; }
source "$SOURCE_DIR/tests/e2e/tape_files_lib.sh"
source "$SOURCE_DIR/tests/e2e/hiss_sides_lib.sh"
make_hiss_images

for row in $ROWS; do
    IFS=, read -r timing rate sigma <<< "$row"
    for seed in "${seeds[@]}"; do
        wait_for_slot "$JOBS"
        hiss_side "$timing-$rate-$sigma-$seed" --timing "$timing" --rate "$rate" \
            --hiss "$sigma" --seed "$seed" &
    done
done
wait
# unreported DIR: how many bytes of the two files in DIR/out/side differ from the images and
# are neither doubtful nor framing errors in its report.json.
unreported() {
    perl -MJSON::PP -e '
        my ($dir) = @ARGV; my $count = 0;
        open my $j, "<", "$dir/out/side/report.json" or do { print "0\n"; exit };
        local $/; my $report = decode_json(<$j>);
        for my $file (@{ $report->{recordings}[0]{files} }) {
            my ($image) = $file->{file} =~ /-OWN01\.lvt$/ ? "own.lvt" : $file->{file} =~ /-BAS\.lvt$/ ? "basic.lvt" : next;
            open my $a, "<:raw", $image or next; my $want = <$a>;
            open my $b, "<:raw", "$dir/out/side/$file->{file}" or next; my $got = <$b>;
            my %told = map { $_ => 1 } @{ $file->{doubtful} }, @{ $file->{framing_errors} };
            for my $i (0 .. (length($got) < length($want) ? length($got) : length($want)) - 1) {
                $count++ if substr($got, $i, 1) ne substr($want, $i, 1) && !$told{$i};
            }
        }
        print "$count\n";
    ' "$1"
}
printf '%-8s %6s %5s  %s\n' timing rate sigma "seeds read whole, bytes wrong and not reported"
for row in $ROWS; do
    IFS=, read -r timing rate sigma <<< "$row"
    whole=0
    silent=0
    lost=()
    for seed in "${seeds[@]}"; do
        result=$(head -c 60 "$timing-$rate-$sigma-$seed.result")
        if [[ $result == ok ]]; then whole=$((whole + 1))
        else
            lost+=("$seed (${result%%;*})")
            silent=$((silent + $(unreported "$timing-$rate-$sigma-$seed")))
        fi
    done
    printf '%-8s %6s %5s  %d of %d, %d' "$timing" "$rate" "$sigma" "$whole" "${#seeds[@]}" "$silent"
    ((${#lost[@]} == 0)) && echo || { printf '; lost: '; (IFS=,; echo "${lost[*]}"); }
done
