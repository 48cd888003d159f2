#!/usr/bin/env bash
# korvel stopped from outside (SIGTSTP) gives the terminal back whole, mouse reporting off as
# well, so that clicks at the shell prompt do not type escape sequences; `fg` continues it,
# and it takes the terminal again: alternate screen, mouse reporting, its screen repainted.
source "$(dirname "$0")/app_tmux_lib.sh"
source "$SOURCE_DIR/tests/e2e/app_process_lib.sh"

modes() { tm display-message -p -t app '#{alternate_on} #{mouse_any_flag} #{mouse_button_flag} #{mouse_sgr_flag} #{cursor_flag}'; }
wait_modes() {
    local want=$1 i
    for ((i = 0; i < 100; i++)); do [[ $(modes) == "$want" ]] && return 0; sleep 0.05; done
    fail "terminal modes (alternate mouse-any mouse-button sgr cursor) are $(modes), not $want"
}

start_shell
run_korvel_tracked
wait_modes "1 1 1 1 0"
signal_korvel TSTP
wait_for 'Stopped' 10
wait_modes "0 0 0 0 1"
screen_has 'Alt-X Выход' && fail "the program's screen is still shown while stopped"
pass "stopped: the alternate screen, mouse reporting and the hidden cursor are given back"

# The stop ended the command line's first part (status 148); this one reports the real end.
keys "fg; echo KORVEL-EXIT=\$?" Enter
wait_for 'Alt-X Выход' 10
wait_modes "1 1 1 1 0"
screen_row 0 | grep -q 'Прочитать' || fail "the menu bar was not repainted"
screen_row 1 | grep -q '░░░░' || fail "the desktop was not repainted"
# The mouse works again: a click on "Прочитать" opens the settings dialog.
keys -l $'\e[<0;4;1M\e[<0;4;1m'
wait_for 'Начальные данные'
keys Escape
wait_gone 'Начальные данные'
pass "continued: the terminal is taken again, repainted, and the mouse answers"

keys M-x
wait_for 'KORVEL-EXIT=0' 15
expect_exit_and_restored 0
pass "Alt-X then quits with the terminal restored"

# Stopped during the copy of a slowly read recording: the run goes on where it was once
# continued, and the tape image comes back whole.
make_lvt "$WORK/tape.lvt" D0 PAUSED 4000 47FF 4000
record "$WORK/tape.lvt" "$WORK/run/SOUND001.WAV"
keys clear Enter
run_korvel_tracked 20
open_settings
keys Enter
wait_for 'Операция:      Загрузка файла...' 60
signal_korvel TSTP
wait_for 'Stopped' 10
wait_modes "0 0 0 0 1"
keys "fg; echo KORVEL-EXIT=\$?" Enter
wait_for 'Прогресс' 10
wait_modes "1 1 1 1 0"
wait_for 'Всё! Жмите кнопку...' 60
keys Escape
wait_gone 'Прогресс'
cmp "$WORK/tape.lvt" "$WORK/run/OUT.LVT" || fail "the LVT file differs from the tape image"
keys M-x
wait_for 'KORVEL-EXIT=0' 15
expect_exit_and_restored 0
pass "stopped and continued during the copy, the run goes on and the tape image comes back whole"
