#!/usr/bin/env bash
# The whole program in a real terminal: two conversions in one session, quitting with Alt-X.
# The first is chosen with F10 and Enter on the default names; the second with a mouse click
# on "Прочитать" and names typed into the settings dialog, over a BASIC tape whose first
# program bytes read as an end address below the start address, so no data byte is copied.
source "$(dirname "$0")/app_tmux_lib.sh"

make_lvt "$WORK/tape.lvt" D0 TAPE01 4000 40FF 4000
record "$WORK/tape.lvt" "$WORK/run/SOUND001.WAV"

start_shell
run_korvel
screen_row 0 | grep -q 'Прочитать' || fail "no menu bar on the top row"
screen_row 0 | grep -q 'О программе' || fail "the menu bar lacks its second item"
screen_row 24 | grep -q 'Alt-X Выход' || fail "no status line on the bottom row"

# First run: F10 opens the menu on "Прочитать", Enter picks it, Enter accepts the defaults.
open_settings
screen_has 'SOUND001.WAV' || fail "the source line lacks its default"
screen_has 'OUT.LVT' || fail "the target line lacks its default"
screen_has '[ ] Инверсный сигнал' || fail "the inversion box is not shown unchecked"
keys Enter
wait_for 'Всё! Жмите кнопку...' 60
summary=$(lvt_summary "$WORK/tape.lvt")
checksum=$(lvt_checksum "$WORK/tape.lvt")
screen_has "Записывается:  OUT.LVT" || fail "the window does not name the file written"
screen_has "Читается:      TAPE01" || fail "the window does not name the tape file"
screen_has "Информация:    $summary" || fail "the window lacks the header summary $summary"
screen_has "KC:            $checksum" || fail "the window lacks the checksum $checksum"
# The terminal resized while the run waits: the window stays whole, the status line moves to
# the new bottom row, and the run still ends as usual.
tm resize-window -t app -x 100 -y 30
wait_for "KC:            $checksum"
for ((i = 0; i < 100; i++)); do screen_row 29 | grep -q 'Alt-X Выход' && break; sleep 0.05; done
screen_row 29 | grep -q 'Alt-X Выход' || fail "the status line is not on the bottom row after a resize"
tm resize-window -t app -x 80 -y 25
for ((i = 0; i < 100; i++)); do screen_row 24 | grep -q 'Alt-X Выход' && break; sleep 0.05; done
screen_row 24 | grep -q 'Alt-X Выход' || fail "the status line is not back on row 25"
keys Escape
wait_gone 'Прогресс'
cmp "$WORK/tape.lvt" "$WORK/run/OUT.LVT" || fail "the LVT file differs from the tape image"
pass "F10, Enter, Enter: the tape image comes back byte for byte"

# Second run: a click on "Прочитать" (SGR mouse report, press and release on column 4 of
# row 1), names typed over the selected defaults, and a click on "Хватит!" at the end.
corpus=${KORVEL_CORPUS_DIR:-$SOURCE_DIR/../shared/corpus/lvt}/bstect.lvt
if [[ -f $corpus ]]; then
    record "$corpus" "$WORK/run/BASIC.WAV"
    keys -l $'\e[<0;4;1M\e[<0;4;1m'
    wait_for 'Начальные данные'
    screen_has 'SOUND001.WAV' || fail "the second run does not start from the default names"
    keys -l 'BASIC.WAV'
    keys Tab Tab
    keys -l 'BASIC.LVT'
    keys Enter
    wait_for 'Всё! Жмите кнопку...' 60
    screen_has "Читается:      BSTECT" || fail "the window does not name the BASIC tape"
    screen_has "Информация:    $(lvt_summary "$corpus")" || fail "the window lacks the BASIC summary"
    # No data byte was copied: the checksum is that of the empty data the file holds.
    screen_has "KC:            0000 " || fail "the checksum of no data bytes is not 0000"
    # A click on "Хватит!" (window centred at column 21, row 6; the button's face on its row 12).
    keys -l $'\e[<0;39;18M\e[<0;39;18m'
    wait_gone 'Прогресс'
    cmp <(head -c 22 "$corpus") "$WORK/run/BASIC.LVT" || fail "the BASIC LVT is not its 22 header bytes"
    pass "clicks on the menu and the button, typed names, and an end address below the start"
else
    echo "SKIP: $corpus not found; the second run needs it"
fi

keys M-x
expect_exit_and_restored 0
cmp "$WORK/tape.lvt" "$WORK/run/OUT.LVT" || fail "quitting changed the LVT file"
pass "Alt-X quits with exit code 0 and the terminal restored"
