#!/usr/bin/env bash
# Start-up without a sample buffer: the same start-up code built with an allocation that
# fails stops with exit code 203 before it touches the terminal.
source "$(dirname "$0")/app_tmux_lib.sh"

probe=$BUILD_DIR/test-programs/korvel-no-sample-buffer
[[ -x $probe ]] || fail "$probe is not built"

set +e
TERM=xterm-256color "$probe" > "$WORK/out" 2> "$WORK/err" < /dev/null
code=$?
set -e
[[ $code -eq 203 ]] || fail "exit code $code, not 203"
grep -q $'\e' "$WORK/out" && fail "the terminal was written to before stopping"
[[ -s $WORK/err ]] || fail "no word on standard error"
pass "no sample buffer: exit code 203, the terminal untouched"

# The same in a real terminal: the shell's screen stays as it was. Until the shell has run
# the command, its typed line shows "KORVEL-EXIT=$?" itself: only a number after the marker
# tells that the program has ended.
wait_for_exit_code() {
    local deadline=$((SECONDS + $1))
    while ((SECONDS < deadline)); do
        screen_text | grep -qE 'KORVEL-EXIT=[0-9]+' && return 0
        sleep 0.05
    done
    fail "timed out after $1s waiting for the exit code"
}
start_shell
keys "clear; echo BEFORE-KORVEL; $probe; echo KORVEL-EXIT=\$?" Enter
wait_for_exit_code 10
screen_has 'KORVEL-EXIT=203' || fail "exit code in a terminal is not 203"
flags=$(tm display-message -p -t app '#{alternate_on} #{mouse_any_flag} #{cursor_flag}')
[[ $flags == "0 0 1" ]] || fail "terminal modes changed: $flags"
pass "in a terminal too"
