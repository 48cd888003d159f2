#!/usr/bin/env bash
# Bytes from the tape reach the screen as the PC's glyphs, never as control characters: a
# tape name of ESC [ 2 J, BEL and CR (a terminal would clear its screen, ring and return)
# shows as "←[2J•♪" in the progress window, and the rest of the screen stays as drawn.
source "$(dirname "$0")/app_tmux_lib.sh"

perl -e 'print "LVOV/2.0/", pack("C", 0xD0), "\x1b[2J\x07\x0d", pack("v3", 0x8000, 0x8003, 0x8000),
         pack("C*", 1, 2, 3, 4)' > "$WORK/name.lvt"
record "$WORK/name.lvt" "$WORK/run/SOUND001.WAV"

start_shell
run_korvel
open_settings
keys Enter
wait_for 'Всё! Жмите кнопку...' 60
screen_has 'Читается:      ←[2J•♪' || fail "the tape name is not shown as glyphs"
screen_row 0 | grep -q 'Прочитать' || fail "the menu bar was wiped"
screen_row 1 | grep -q '░░░░' || fail "the desktop was wiped"
screen_row 24 | grep -q 'Alt-X Выход' || fail "the status line was wiped"
keys Escape
wait_gone 'Прогресс'
cmp "$WORK/name.lvt" "$WORK/run/OUT.LVT" || fail "the LVT file differs from the tape image"
keys M-x
expect_exit_and_restored 0
pass "control bytes of a tape name show as glyphs and leave the terminal alone"
