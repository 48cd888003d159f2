#!/usr/bin/env bash
# korvel-convert in a real terminal (tmux): the progress line appears on the terminal while
# the run lasts and is wiped before the summary, which is all that stays on the screen.
source "$(dirname "$0")/convert_lib.sh"
command -v tmux >/dev/null || fail "tmux is not installed"

source "$SOURCE_DIR/tests/e2e/tmux_lib.sh"
trap 'end_tmux; rm -rf "$WORK"' EXIT

make_lvt tape.lvt D0 TERM01 4000 5FFF 4000
record tape.lvt SOUND.WAV

tm new-session -d -s convert -x 80 -y 25 \
    "cd '$WORK' && env -i $(sanitizer_env)PATH='$PATH' LANG=C.UTF-8 TERM=xterm-256color PS1='$ ' bash --norc --noprofile -i"
tm set-option -g status off
tm pipe-pane -t convert -o "cat >> '$WORK/terminal.log'"
tm send-keys -t convert "'$CONVERT' SOUND.WAV OUT.LVT; echo CONVERT-EXIT=\$?" Enter

deadline=$((SECONDS + 60))
# The typed command line holds "CONVERT-EXIT=" too: wait for the number the shell prints.
until tm capture-pane -p -t convert | grep -q 'CONVERT-EXIT=[0-9]'; do
    ((SECONDS < deadline)) || fail "the converter did not finish in the terminal"
    sleep 0.05
done
screen=$(tm capture-pane -p -t convert)
grep -qF 'CONVERT-EXIT=0' <<<"$screen" || fail "exit status in the terminal: $screen"
grep -qF 'Читается:      TERM01' <<<"$screen" || fail "the summary is not on the screen: $screen"
grep -qF '%' <<<"$screen" && fail "a progress line was left on the screen: $screen"
cmp -s tape.lvt OUT.LVT || fail "the LVT file differs from the tape image"
grep -qaE '\[[#-]+\] +[0-9]+% (Синхронизация|Поиск|Загрузка)' terminal.log ||
    fail "no progress line was written to the terminal"
pass "on a terminal: a progress line while the run lasts, only the summary afterwards"
