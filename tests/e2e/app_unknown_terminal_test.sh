#!/usr/bin/env bash
# Started in a terminal whose type the terminal library does not know, the program says it
# needs a terminal and ends with status 1, leaving the screen as it was (and, in the sanitizer
# build, with no leak report).
source "$(dirname "$0")/app_tmux_lib.sh"

start_shell
keys "clear; echo BEFORE-KORVEL; TERM=nosuchterm $KORVEL; echo KORVEL-EXIT=\$?" Enter
wait_for 'KORVEL-EXIT=1' 15
screen_has 'программе нужен терминал' || fail "no word that a terminal is needed"
screen_has 'Sanitizer' && fail "a sanitizer reported a fault"
screen_has 'BEFORE-KORVEL' || fail "the shell's screen was cleared"
flags=$(tm display-message -p -t app '#{alternate_on} #{mouse_any_flag} #{cursor_flag}')
[[ $flags == "0 0 1" ]] || fail "terminal modes changed (alternate mouse-any cursor): $flags"
pass "an unknown terminal type: status 1, a word why, the terminal untouched"
