#!/usr/bin/env bash
# A finished run waits for "Хватит!" in the real terminal, where the program sleeps between
# its polls: what the user does then is still taken, one event a poll. "Прочитать" picked from
# the menu starts no second run, F1 opens the About box over the window and Esc there closes
# only the box, Alt-X leaves the window up, and the Enter that closes it ends the program,
# since the quit was already given.
source "$(dirname "$0")/app_tmux_lib.sh"

make_lvt "$WORK/tape.lvt" D0 WAITER 5000 50FF 5000
record "$WORK/tape.lvt" "$WORK/run/SOUND001.WAV"

start_shell
run_korvel
open_settings
keys Enter
wait_for 'Всё! Жмите кнопку...' 60

# The menu opened inside a poll, its first item picked: the read command reaches the handler
# at the next poll and is refused there, so no settings dialog opens over the running one.
keys F10
# The open menu draws its current item on green (ANSI background 42).
for ((i = 0; i < 100; i++)); do
    tm capture-pane -e -p -t app | head -1 | grep -qF $'\e[42m Прочитать ' && break
    sleep 0.05
done
tm capture-pane -e -p -t app | head -1 | grep -qF $'\e[42m Прочитать ' || fail "F10 did not open the menu on \"Прочитать\""
keys Enter
sleep 0.5
screen_has 'Начальные данные' && fail "a second run started inside the first"
screen_has 'Всё! Жмите кнопку...' || fail "the window of the run is gone"
pass "\"Прочитать\" picked during the final wait starts no second run"

keys F1
wait_for 'KORVEL 0.11'
screen_has 'Information' || fail "the About box is not titled Information"
keys Escape
wait_gone 'KORVEL 0.11'
sleep 0.3
screen_has 'Всё! Жмите кнопку...' || fail "Esc in the About box also closed the progress window"
pass "F1 shows the About box over the window; Esc there closes only the box"

keys M-x
sleep 0.5
screen_has 'KORVEL-EXIT=' && fail "Alt-X ended the program before the run was over"
screen_has 'Всё! Жмите кнопку...' || fail "Alt-X closed the progress window"
pass "Alt-X during the final wait leaves the run waiting"

# Enter: the default button "Хватит!" closes the window, the run returns, and the quit
# given before ends the program without another key.
keys Enter
expect_exit_and_restored 0
cmp "$WORK/tape.lvt" "$WORK/run/OUT.LVT" || fail "the LVT file differs from the tape image"
pass "Enter closes the window and the program ends on the earlier Alt-X, the tape image intact"
