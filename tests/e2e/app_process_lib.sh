# For the application's end-to-end tests that act on the program's process (sourced after
# app_tmux_lib.sh): korvel started in the pane with its process id kept, optionally with its
# block reads slowed down, and signals sent to that process alone.
SLOW_READS=$BUILD_DIR/tests/slow_reads.so
KORVEL_PID_FILE=$WORK/korvel.pid

# Starts korvel as run_korvel does; with a number, every block read of the recording first
# waits that many milliseconds. The shell in front execs korvel, so the id it writes is
# korvel's own.
run_korvel_tracked() {
    local slow=${1:-0} preload=""
    rm -f "$KORVEL_PID_FILE"
    if ((slow > 0)); then
        [[ -f $SLOW_READS ]] || fail "$SLOW_READS is not built"
        # An instrumented build checks that its runtime comes first; the shim goes before it.
        preload="LD_PRELOAD='$SLOW_READS' SLOW_READS_MS=$slow ASAN_OPTIONS=verify_asan_link_order=0 "
    fi
    tm send-keys -t app "clear; echo BEFORE-KORVEL; ${preload}sh -c 'echo \$\$ > \"\$1\"; exec \"\$2\"' sh '$KORVEL_PID_FILE' '$KORVEL'; echo KORVEL-EXIT=\$?" Enter
    wait_for 'Alt-X Выход' 15
    [[ -s $KORVEL_PID_FILE ]] || fail "korvel's process id was not written"
}
korvel_pid() { cat "$KORVEL_PID_FILE"; }
signal_korvel() { kill -"$1" "$(korvel_pid)"; }
