#!/usr/bin/env bash
# The file dialog in a real terminal: UTF-8 names on disk shown through code page 866 (a name
# it cannot show appears with '?'), a wildcard that ignores case, a double click that enters a
# directory, a Cyrillic name typed without its extension, and the chosen path arriving in the
# settings dialog. Reached by a click on "Выбор", which presses it wherever the focus is.
source "$(dirname "$0")/app_tmux_lib.sh"

run=$WORK/run
touch "$run/tape.wav" "$run/Other.WAV" "$run/notes.txt" "$run/日本.wav" "$run/запись.wav"
mkdir -p "$run/sub"
touch "$run/sub/inner.wav"

# xterm SGR mouse reports, 1-based cells: a press and a release, or a double click.
click() { keys -l $'\e[<0;'"$1;$2M"$'\e[<0;'"$1;$2m"; }
double_click() { click "$1" "$2"; sleep 0.05; click "$1" "$2"; }

start_shell
run_korvel
keys F10
sleep 0.3
keys Enter
wait_for "Начальные данные"
# The settings dialog stands at (19,5) of the 80x25 screen; the first "Выбор" face at (50,8).
click 53 9
wait_for "Открыть файл"
wait_for "Other.WAV"
for name in "tape.wav" "запись.wav" "??.wav" "sub/" "../" "$run/*.WAV"; do
    screen_has "$name" || fail "the listing lacks $name"
done
screen_has "notes.txt" && fail "a file the wildcard does not match is listed"
pass "the directory listed through *.WAV regardless of case, names shown in code page 866"

# The dialog stands at (15,3); its list's first column starts at (19,9), one entry a row:
# Other.WAV, tape.wav, запись.wav, ??.wav, sub/.
double_click 21 14
wait_for "$run/sub/*.WAV"
wait_for "inner.wav"
screen_has "tape.wav" && fail "the parent's files are still listed"
pass "a double click on a directory enters it"

# The double click left the focus in the list, where typing searches; Shift-Tab goes back
# to the name line, whose text, selected whole, the typed name replaces.
keys BTab
keys -l "../запись"
keys Enter
wait_gone "Открыть файл"
wait_for "Начальные данные"
# The source line (row 8) shows the start of the chosen path; End shows its end: the name
# keeps its case and got the extension of the one file that has it.
expected="$run/запись.wav"
screen_row 8 | grep -qF -- "${expected:0:26}" || fail "the source line does not start with $expected"
keys End
for _ in $(seq 40); do screen_row 8 | grep -qF -- "/run/запись.wav" && break; sleep 0.05; done
screen_row 8 | grep -qF -- "/run/запись.wav" || fail "the source line does not end in /run/запись.wav: $(screen_row 8)"
pass "a typed Cyrillic name without extension came back as its full path"

# Both browses share one history list: the target's file dialog offers the source's choice.
# Down opens the list over the name line, Enter puts the entry into the line, Enter takes it.
click 53 12
wait_for "Сохранить файл"
keys Down
sleep 0.3
keys Enter
sleep 0.3
keys Enter
wait_gone "Сохранить файл"
screen_row 11 | grep -qF -- "${expected:0:26}" || fail "the target line did not get $expected from the history"
# Tab twice, from the source line past the first "Выбор", to the target line; End shows the
# end of what the history gave it.
keys Tab Tab End
for _ in $(seq 40); do screen_row 11 | grep -qF -- "/run/запись.wav" && break; sleep 0.05; done
screen_row 11 | grep -qF -- "/run/запись.wav" || fail "the target line does not end in /run/запись.wav: $(screen_row 11)"
pass "the history list brings back the earlier choice in the other browse"

keys Escape
wait_gone "Начальные данные"
keys M-x
expect_exit_and_restored 0
pass "the program ends and the terminal is restored"
