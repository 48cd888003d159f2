#!/usr/bin/env bash
# korvel-extract under hiss of half the swing (Gaussian, sigma 0.5 of the swing) on both
# timings, the machine's unequal halves and long start bits among them, at 44.1 and 48 kHz
# (seeds 1 to 15, and the seeds of bench/hiss_sweep.sh's 1-240 that some reader lost: a start
# bit placed a bit late, a data bit after a long start bit, a bit end following a stray edge,
# a stop bit at its decision point, a header's long start half cut short by a stray edge and
# followed as tone, a data bit read on a grid that lagged the machine's long start bits, a
# middle at its decision point judged a sample off), of 0.35 at 32 kHz and 0.3 at 22.05 kHz,
# where a half has fewer samples to average (seeds 1 to 8 and those lost before): every file
# of every seed comes back byte for byte (doubtful bytes allowed, exit 0 or 6).
# bench/hiss_sweep.sh runs the same sides over more seeds.
source "$2/tests/e2e/programs_lib.sh"
source "$SOURCE_DIR/tests/e2e/hiss_sides_lib.sh"
make_hiss_images
labels=()
for timing in castool machine; do
    for rate_hiss_seeds in "44100,0.5,15,17 50 79 107 112 128 176 183 198 268" "48000,0.5,15,16 68 96 99 123 126 149" \
        "32000,0.35,8,13 31 37 42 131 156" "22050,0.3,8,54 76 101"; do
        IFS=, read -r rate hiss seeds more <<< "$rate_hiss_seeds"
        for seed in $(seq "$seeds") $more; do
            dir=side-$timing-$rate-$hiss-$seed
            labels+=("$dir")
            wait_for_slot 4
            hiss_side "$dir" --timing $timing --rate $rate --hiss $hiss --seed $seed &
        done
    done
done
wait
failed=0
for dir in "${labels[@]}"; do
    result=$(cat "$dir.result")
    if [[ $result == ok ]]; then echo "  ok: $dir"
    else echo "  FAILED: $dir: $result" >&2; failed=1; fi
done
((failed == 0)) || fail "a side under hiss of half the swing did not read whole"
pass "hiss of half the swing on both timings (0.35 at 32 kHz)"
