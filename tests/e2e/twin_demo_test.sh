#!/usr/bin/env bash
# The windowing layer in a real terminal: tmux runs the demo program, types keys (Ctrl-C
# among them, which must arrive as a key), types Cyrillic text, clicks with SGR mouse reports,
# quits through the menu bar by mouse; further runs end by SIGTERM, by a crash signal, by a
# stack overflow, by an unexpected signal, by an uncaught exception and by Alt-X. After each
# way out the terminal must be back: off the alternate screen and in its usual line mode.
set -euo pipefail
BUILD_DIR=$1
DEMO=$BUILD_DIR/tests/twin_demo
[[ -x $DEMO ]] || { echo "missing $DEMO"; exit 1; }

WORK=$(mktemp -d)
source "$(dirname "$0")/tmux_lib.sh"
cleanup() { end_tmux; rm -rf "$WORK"; }
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- screen:"
    tm capture-pane -t e2e -p || true
    exit 1
}

# Waits until the pane shows the text (a fixed string), for up to 5 seconds.
wait_for() {
    for _ in $(seq 50); do
        tm capture-pane -t e2e -p | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "the screen never showed '$1'"
}

expect_restored() {
    [[ $(tm display -p -t e2e '#{alternate_on}') == 0 ]] || fail "still on the alternate screen"
    rm -f "$WORK/stty"
    tm send-keys -t e2e "stty -a > $WORK/stty; echo STTY-DONE" Enter
    wait_for STTY-DONE
    for _ in $(seq 20); do [[ -s $WORK/stty ]] && break; sleep 0.1; done
    grep -qE '(^| )icanon( |$)' "$WORK/stty" || fail "line mode not restored: $(cat "$WORK/stty")"
    grep -qE '(^| )echo( |$)' "$WORK/stty" || fail "echo not restored"
    grep -qE '(^| )isig( |$)' "$WORK/stty" || fail "signals not restored"
}

export LANG=C.UTF-8
tm new-session -d -s e2e -x 80 -y 25 "env TERM=xterm-256color PS1='$ ' bash --norc --noprofile"
tm send-keys -t e2e "clear; echo BEFORE-DEMO; $DEMO" Enter
wait_for "Демо"
wait_for "Alt-X Выход"
wait_for "Байты: ☺•←♪⌂ |"
[[ $(tm display -p -t e2e '#{alternate_on}') == 1 ]] || fail "the demo is not on the alternate screen"

# PC colours on an ANSI terminal: blue and red trade places, 8..15 are the bright ones. The
# blue window is bright white on blue, its close mark light green; the status line's hot
# letters red on light gray; the desktop pattern blue on light gray.
colours=$(tm capture-pane -t e2e -p -e)
row() { sed -n "$1p" <<<"$colours"; }
grep -qF $'\e[97m\e[44m' <<<"$(row 4)" || fail "window frame not bright white on blue"
grep -qF $'\e[92m' <<<"$(row 4)" || fail "close mark not light green"
grep -qF $'\e[31mAlt-X' <<<"$(row 25)" || fail "status hot letters not red"
grep -qF $'\e[34m' <<<"$(row 2)" || fail "desktop pattern not blue"

# Ctrl-C is a key with its scan code, not a signal.
tm send-keys -t e2e C-c
wait_for "Клавиша: 2E03"
tm send-keys -t e2e -l "hЖ"
wait_for "Текст: hЖ"
tm send-keys -t e2e F2
wait_for "Клавиша: 3C00"
# A lone Esc is told apart from an Alt-letter sequence.
tm send-keys -t e2e Escape
wait_for "Клавиша: 011B"
tm send-keys -t e2e M-a
wait_for "Клавиша: 1E00"
# Alt with a letter of the Russian layout is the key it is on, as on a PC: Esc then "ы" is
# Alt-S, not an Esc (which would cancel a dialog) followed by a letter.
tm send-keys -t e2e F2
wait_for "Клавиша: 3C00"
tm send-keys -t e2e -l $'\eы'
wait_for "Клавиша: 1F00"
tm capture-pane -t e2e -p | grep -qF "Текст: hЖы" && fail "the Alt letter was typed as text"

# A press and release at column 10, row 6 (1-based) of the screen.
tm send-keys -t e2e -l $'\e[<0;10;6M\e[<0;10;6m'
wait_for "Мышь: 9,5"
# Two quick clicks on one cell make a double click.
tm send-keys -t e2e -l $'\e[<0;12;6M\e[<0;12;6m\e[<0;12;6M\e[<0;12;6m'
wait_for "Мышь: 11,5 x2"

# A smaller terminal: the bars keep their rows, the status line on the new last one.
tm resize-window -t e2e -x 60 -y 15
for _ in $(seq 50); do
    [[ $(tm capture-pane -t e2e -p | sed -n 15p) == *"Alt-X Выход"* ]] && break
    sleep 0.1
done
[[ $(tm capture-pane -t e2e -p | sed -n 15p) == *"Alt-X Выход"* ]] || fail "no status line on row 15 after the resize"
tm resize-window -t e2e -x 80 -y 25
for _ in $(seq 50); do
    [[ $(tm capture-pane -t e2e -p | sed -n 25p) == *"Alt-X Выход"* ]] && break
    sleep 0.1
done
[[ $(tm capture-pane -t e2e -p | sed -n 25p) == *"Alt-X Выход"* ]] || fail "no status line on row 25 after growing again"

# The menu item " Выход " spans columns 8..14 of the top row: a click there quits.
tm send-keys -t e2e -l $'\e[<0;10;1M\e[<0;10;1m'
wait_for "twin_demo: bye"
wait_for "BEFORE-DEMO"
expect_restored

# Ways out of a run, each to be followed by the terminal as it was: a signal from outside, or a
# key that makes the demo fail. The shell prints the status the demo ended with.
pid=$(tm list-panes -t e2e -F '#{pane_pid}')
while read -r way how status _; do
    tm send-keys -t e2e "clear; $DEMO 2>/dev/null; echo EXIT=\$?" Enter
    wait_for "Демо"
    if [[ $way == signal ]]; then
        demo_pid=$(pgrep -P "$pid" -f twin_demo | head -1)
        [[ -n $demo_pid ]] || fail "no demo process"
        kill -"$how" "$demo_pid"
    else
        tm send-keys -t e2e "$how"
    fi
    wait_for "EXIT=$status"
    expect_restored
done <<'WAYS'
signal TERM 143  ended from outside while it waits for input
signal SEGV 139  a crash signal: the handler gives the terminal back, the signal ends it
key    F8   139  a stack overflow: its SIGSEGV has no stack left but the handler's own
signal USR1 138  a signal the program does not expect, whose default ends it all the same
key    F9   134  an exception that nothing catches
WAYS

# Alt-X through the status line in a last run.
tm send-keys -t e2e "clear; $DEMO" Enter
wait_for "Демо"
tm send-keys -t e2e M-x
wait_for "twin_demo: bye"
expect_restored
echo "PASS"
