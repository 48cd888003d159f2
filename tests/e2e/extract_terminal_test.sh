#!/usr/bin/env bash
# korvel-extract in a real terminal (tmux): a progress line on the terminal while it reads,
# wiped before the report, which is all that stays on the screen.
source "$2/tests/e2e/programs_lib.sh"
command -v tmux >/dev/null || fail "tmux is not installed"
source "$SOURCE_DIR/tests/e2e/tmux_lib.sh"
trap 'end_tmux; rm -rf "$WORK"' EXIT

make_lvt tape.lvt D0 TERM01 4000 4FFF 4000
castool convert lviv tape.lvt one.wav >/dev/null
sox one.wav one.wav one.wav one.wav SIDE.WAV

tm new-session -d -s extract -x 100 -y 25 \
    "cd '$WORK' && env -i PATH='$PATH' LANG=C.UTF-8 TERM=xterm-256color PS1='$ ' bash --norc --noprofile -i"
tm set-option -g status off
tm pipe-pane -t extract -o "cat >> '$WORK/terminal.log'"
tm send-keys -t extract "'$EXTRACT' -o out SIDE.WAV; echo EXTRACT-EXIT=\$?" Enter

deadline=$((SECONDS + 60))
until tm capture-pane -p -t extract | grep -q 'EXTRACT-EXIT=[0-9]'; do
    ((SECONDS < deadline)) || fail "korvel-extract did not finish in the terminal"
    sleep 0.05
done
screen=$(tm capture-pane -p -t extract)
grep -qF 'EXTRACT-EXIT=0' <<<"$screen" || fail "exit status in the terminal: $screen"
[[ $(grep -c 'TERM01 .*полный' <<<"$screen") == 4 ]] || fail "the report is not on the screen: $screen"
grep -qF '%' <<<"$screen" && fail "a progress line was left on the screen: $screen"
grep -qaE '\[[#-]+\] +[0-9]+% Поиск файлов' terminal.log || fail "no progress line was written to the terminal"
for i in 1 2 3 4; do cmp -s tape.lvt "out/SIDE/0$i-TERM01.lvt" || fail "file $i differs"; done
pass "on a terminal: a progress line while it reads, only the report afterwards"

# A recording through a pipe while standard error is a terminal: the progress line takes the
# length from the recording as it opens, and never opens it beforehand, which would use the
# stream up.
tm send-keys -t extract "clear; '$EXTRACT' --list <(cat SIDE.WAV); echo PIPE-EXIT=\$?" Enter
deadline=$((SECONDS + 60))
until tm capture-pane -p -t extract | grep -q 'PIPE-EXIT=[0-9]'; do
    ((SECONDS < deadline)) || fail "korvel-extract did not finish on a pipe in the terminal"
    sleep 0.05
done
screen=$(tm capture-pane -p -t extract)
grep -qF 'PIPE-EXIT=0' <<<"$screen" || fail "a pipe on a terminal: $screen"
[[ $(grep -c 'TERM01 .*полный' <<<"$screen") == 4 ]] || fail "a pipe on a terminal, the report: $screen"
pass "on a terminal, a recording through a pipe is read whole"

# A stream tells no length: while it is read the line shows the time read instead of a share.
# The pipe pauses after its first blocks, so the line is drawn while the recording is open.
: > terminal.log
tm send-keys -t extract "clear; { head -c 262144 SIDE.WAV; sleep 0.6; tail -c +262145 SIDE.WAV; } | '$EXTRACT' --list -; echo STREAM-EXIT=\$?" Enter
deadline=$((SECONDS + 60))
until tm capture-pane -p -t extract | grep -q 'STREAM-EXIT=[0-9]'; do
    ((SECONDS < deadline)) || fail "korvel-extract did not finish on a stream in the terminal"
    sleep 0.05
done
screen=$(tm capture-pane -p -t extract)
grep -qF 'STREAM-EXIT=0' <<<"$screen" || fail "a stream on a terminal: $screen"
grep -qa 'прочитано [0-9][0-9]:[0-9][0-9] Поиск файлов' terminal.log || fail "no time read on the line of a stream: $(tr '\r' '\n' < terminal.log | grep -a Поиск | head -3)"
pass "on a terminal, a stream's progress line shows the time read"
