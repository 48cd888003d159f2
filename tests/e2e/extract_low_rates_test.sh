#!/usr/bin/env bash
# korvel-extract at 11.025 and 8 kHz, where a short half is two to four samples and the bytes
# are read from the half periods: clean recordings on both timings read whole with exit 0 (no
# byte doubtful on a clean signal), and so do dropouts of 25 ms in the pilots, a speed drifting
# across each body, a tape 22 % slow (the lowest pilot) or 20 % fast and wow.
source "$2/tests/e2e/programs_lib.sh"
make_lvt own.lvt D0 OWN01 4000 40FF 4000
make_basic_lvt basic.lvt
ROWS=(
    "clean|"
    "dropouts of 25 ms in the pilots|--dropouts 2,25"
    "speed drifting from 0.94 to 1.06 across each body|--speed-ramp 0.94,1.06"
    "22 % slow|--speed 0.78"
    "20 % fast|--speed 1.2"
    "wow of 3 % at 0.8 Hz|--wow 3,0.8"
)
run_row() {  # run_row LABEL OPTIONS: writes LABEL's result file
    local label=$1 dir=$2
    shift 2
    mkdir -p "$dir"
    "$SIGNAL" own.lvt basic.lvt "$dir/side.wav" "$@" > "$dir/signal.txt" 2>&1 ||
        { echo "korvel-signal refused: $(cat "$dir/signal.txt")" > "$dir.result"; return; }
    local status=0
    "$EXTRACT" -o "$dir/out" "$dir/side.wav" > "$dir/report.txt" 2>&1 || status=$?
    side_result "$dir" "$status" 0
}
labels=()
n=0
for row in "${ROWS[@]}"; do
    IFS='|' read -r name opts <<< "$row"
    for timing in castool machine; do
        for rate in 11025 8000; do
            n=$((n + 1))
            labels+=("$n|$name, $timing, $rate Hz")
            while (($(jobs -rp | wc -l) >= 4)); do wait -n || true; done
            # shellcheck disable=SC2086
            run_row "$name" "row$n" --timing $timing --rate $rate --bits 8 --seed $n $opts &
        done
    done
done
wait
failed=0
for entry in "${labels[@]}"; do
    IFS='|' read -r n label <<< "$entry"
    result=$(cat "row$n.result")
    if [[ $result == ok ]]; then echo "  ok: $label"
    else echo "  FAILED: $label: $result" >&2; failed=1; fi
done
((failed == 0)) || fail "a recording at a low rate did not read whole"
pass "11.025 and 8 kHz recordings read whole"
