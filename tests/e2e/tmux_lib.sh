# A private tmux server for one end-to-end test (sourced once WORK, the test's own temporary
# directory, is set). Its socket lives in WORK, so nothing is left in the shared socket folder;
# `tm` runs a tmux command on it. The test's exit trap calls `end_tmux`. A test killed outright
# (CTest's timeout sends SIGKILL, which no trap sees) is covered by a watchdog in a session of
# its own, which ends the server and removes WORK once the test's shell is gone.
TMUX_SOCKET=$WORK/tmux.sock
tm() { tmux -S "$TMUX_SOCKET" -f /dev/null "$@"; }

setsid bash -c 'tail --pid="$1" -f /dev/null; tmux -S "$2" kill-server; rm -rf "$3"' \
    tmux-watchdog $$ "$TMUX_SOCKET" "$WORK" </dev/null >/dev/null 2>&1 &
TMUX_WATCHDOG=$!

# The sanitizers' settings as NAME=VALUE words, for a pane whose shell starts from an empty
# environment (env -i), so that a sanitizer build runs there as it does under CTest.
sanitizer_env() {
    local name
    for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
        [[ -v $name ]] && printf '%s=%q ' "$name" "${!name}"
    done
    return 0
}

end_tmux() {
    tm kill-server >/dev/null 2>&1 || true
    kill -- "-$TMUX_WATCHDOG" 2>/dev/null || true
}
