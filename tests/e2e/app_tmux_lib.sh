# Shared by the application's end-to-end tests (sourced, with BUILD_DIR and SOURCE_DIR as $1
# and $2): the real program in a private tmux server (tmux_lib.sh) of 80x25 with TERM=xterm-256color, a
# shell around it, tape images and their recordings made with castool and sox, and waits that
# poll the screen with a timeout.
set -euo pipefail

BUILD_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
KORVEL=$BUILD_DIR/korvel
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-e2e.XXXXXX")
mkdir -p "$WORK/run"

source "$SOURCE_DIR/tests/e2e/tmux_lib.sh"
cleanup() {
    end_tmux
    # The shell may still be on its way out.
    rm -rf "$WORK" 2>/dev/null || { sleep 0.5; rm -rf "$WORK"; }
}
trap cleanup EXIT

screen_text() { tm capture-pane -p -t app 2>/dev/null || true; }
fail() {
    echo "FAIL: $*" >&2
    echo "--- screen ---" >&2
    screen_text >&2
    exit 1
}
pass() { echo "PASS: $*"; }

# A tmux pane of 80x25 running a plain shell in $WORK/run; `run_korvel` starts the program
# there and reports its exit code on the screen when it ends.
start_shell() {
    command -v tmux >/dev/null || fail "tmux is not installed"
    [[ -x $KORVEL ]] || fail "$KORVEL is not built"
    tm new-session -d -s app -x 80 -y 25 \
        "cd '$WORK/run' && env -i $(sanitizer_env)PATH='$PATH' HOME='$WORK' HISTFILE=/dev/null LANG=C.UTF-8 TERM=xterm-256color PS1='$ ' bash --norc --noprofile -i"
    tm set-option -g status off
    tm resize-window -t app -x 80 -y 25 >/dev/null 2>&1 || true
    wait_for '$' 10
}
run_korvel() {
    tm send-keys -t app "clear; echo BEFORE-KORVEL; $KORVEL; echo KORVEL-EXIT=\$?" Enter
    wait_for 'Alt-X Выход' 15
}
keys() { tm send-keys -t app "$@"; }

# Waits until the screen shows the text (fixed string), at most $2 seconds (default 20).
wait_for() {
    local text=$1 limit=${2:-20}
    local deadline=$((SECONDS + limit))
    while ((SECONDS < deadline)); do
        screen_text | grep -qF -- "$text" && return 0
        sleep 0.05
    done
    fail "timed out after ${limit}s waiting for: $text"
}
# Waits until the screen no longer shows the text.
wait_gone() {
    local text=$1 limit=${2:-20}
    local deadline=$((SECONDS + limit))
    while ((SECONDS < deadline)); do
        screen_text | grep -qF -- "$text" || return 0
        sleep 0.05
    done
    fail "timed out after ${limit}s waiting for the screen to lose: $text"
}
# Picks "Прочитать" from the menu bar (F10, Enter) and waits for the settings dialog.
open_settings() {
    keys F10
    sleep 0.2
    keys Enter
    wait_for 'Начальные данные'
}
screen_has() { screen_text | grep -qF -- "$1"; }
screen_row() { screen_text | sed -n "$(($1 + 1))p"; }

source "$SOURCE_DIR/tests/e2e/tape_files_lib.sh"

# After the program has ended: its exit code, and the terminal as it was before it started
# (the shell's own screen back, no alternate screen, mouse reporting off, cursor shown, the
# line discipline cooked and echoing).
expect_exit_and_restored() {
    local code=$1
    wait_for "KORVEL-EXIT=" 15
    screen_has "KORVEL-EXIT=$code" || fail "exit code is not $code"
    screen_has "BEFORE-KORVEL" || fail "the shell's screen did not come back"
    screen_has "Alt-X Выход" && fail "the program's screen is still shown"
    local flags
    flags=$(tm display-message -p -t app '#{alternate_on} #{mouse_any_flag} #{mouse_button_flag} #{mouse_sgr_flag} #{cursor_flag}')
    [[ $flags == "0 0 0 0 1" ]] || fail "terminal modes left behind (alternate mouse-any mouse-button sgr cursor): $flags"
    keys "clear; stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo|isig)' | tr '\n' ' '; echo" Enter
    wait_for "icanon" 10
    screen_has "-icanon" && fail "the terminal is left in raw mode"
    screen_has "-echo" && fail "the terminal is left without echo"
    return 0
}
