# Sides of two files under hiss, for tests/e2e/extract_hiss_test.sh and bench/hiss_sweep.sh
# (sourced after tape_files_lib.sh, with SIGNAL and EXTRACT set, in a working directory of
# their own): the binary image own.lvt (256 bytes at 4000h) and the BASIC image basic.lvt,
# written by korvel-signal and read back by korvel-extract.

# own.lvt and basic.lvt in the current directory.
make_hiss_images() {
    make_lvt own.lvt D0 OWN01 4000 40FF 4000
    make_basic_lvt basic.lvt
}
# hiss_side DIR OPTIONS...: the side in 16 bits with the korvel-signal OPTIONS, read back into
# DIR/out; writes DIR.result ("ok", or why not: see side_result; doubtful bytes are allowed,
# exit 0 or 6).
hiss_side() {
    local dir=$1
    shift
    mkdir -p "$dir"
    "$SIGNAL" own.lvt basic.lvt "$dir/side.wav" --bits 16 "$@" > /dev/null 2>&1 ||
        { echo "korvel-signal refused" > "$dir.result"; return; }
    local status=0
    "$EXTRACT" -o "$dir/out" "$dir/side.wav" > "$dir/report.txt" 2>&1 || status=$?
    side_result "$dir" "$status" 0 6
    rm -f "$dir/side.wav"
}
# Waits until fewer than JOBS (default 4) of this shell's jobs run.
wait_for_slot() {
    while (($(jobs -rp | wc -l) >= ${1:-4})); do wait -n || true; done
}
