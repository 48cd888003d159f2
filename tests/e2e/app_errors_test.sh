#!/usr/bin/env bash
# What a user meets when a run cannot start: the settings dialog cancelled leaves an existing
# target file alone; a missing source gives the "Error" box with its message and no target.
source "$(dirname "$0")/app_tmux_lib.sh"

printf 'keep me' > "$WORK/run/OUT.LVT"
start_shell
run_korvel

# Cancelled with Esc: nothing opened, created or changed, no message.
open_settings
keys Escape
wait_gone 'Начальные данные'
screen_has 'Error' && fail "cancelling showed a message"
[[ $(cat "$WORK/run/OUT.LVT") == 'keep me' ]] || fail "cancelling touched the existing target"
pass "Esc in the settings dialog leaves the existing target alone"

# No SOUND001.WAV here: accept the defaults, but name a fresh target.
open_settings
keys Tab Tab
keys -l 'NEW.LVT'
keys Enter
wait_for 'Исходный файл не найден'
screen_has 'Error' || fail "the message box is not titled Error"
screen_has 'OK' || fail "the message box has no OK button"
[[ -e $WORK/run/NEW.LVT ]] && fail "a target file was created for a missing source"
keys Enter
wait_gone 'Исходный файл не найден'
screen_has 'Прогресс' && fail "a progress window was left on the desktop"
pass "a missing source: the Error box and no target file"

keys M-x
expect_exit_and_restored 0
pass "Alt-X quits with exit code 0 and the terminal restored"
