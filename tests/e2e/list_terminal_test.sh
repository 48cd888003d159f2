#!/usr/bin/env bash
# korvel-list in a real terminal (tmux): an image whose name and body hold escape sequences
# (clear the screen, set the title, ring the bell) shows them as visible escapes; the screen
# keeps what was on it before, and the Cyrillic reads as Cyrillic.
source "$2/tests/e2e/programs_lib.sh"
command -v tmux >/dev/null || fail "tmux is not installed"
source "$SOURCE_DIR/tests/e2e/tmux_lib.sh"
trap 'end_tmux; rm -rf "$WORK"' EXIT
LIST=$BUILD_DIR/korvel-list

# A BASIC program: its name clears the screen, its one line is a REM with escapes, then a
# text and an unknown type with the same bytes.
perl -e 'my $esc = "\x1b[2J\x1b[H\x1b]0;pwned\x07";
    print "LVOV/2.0/", pack("C", 0xD3), "\x1b[2Jko",
        pack("v", 0x1723 + 4 + 3 + length($esc) + 1), pack("v", 10), "\x8E ", $esc, "ko\0", pack("v", 0)' > evil.lvt
perl -e 'print "LVOV/2.0/", pack("C", 0xEA), "TXT\0\0\0", "\r\n10 REM \x1b[2J\x1b]0;x\x07mir\r\n\x1A"' > text.lvt

tm new-session -d -s list -x 120 -y 40 \
    "cd '$WORK' && env -i PATH='$PATH' LANG=C.UTF-8 TERM=xterm-256color PS1='$ ' $(sanitizer_env) bash --norc --noprofile -i"
tm set-option -g status off
tm send-keys -t list "echo BEFORE-LIST; '$LIST' evil.lvt text.lvt; echo LIST-EXIT=\$?" Enter
deadline=$((SECONDS + 30))
until tm capture-pane -p -t list | grep -q 'LIST-EXIT=[0-9]'; do
    ((SECONDS < deadline)) || fail "korvel-list did not finish in the terminal"
    sleep 0.05
done
screen=$(tm capture-pane -p -t list)
grep -qF 'LIST-EXIT=0' <<<"$screen" || fail "exit status in the terminal: $screen"
grep -qF 'BEFORE-LIST' <<<"$screen" || fail "the screen was cleared: $screen"
grep -qF 'Имя: \x1B[2Jko (на экране машины: \x1B[2JКО)' <<<"$screen" || fail "the name: $screen"
grep -qF '10 REM {1B}[2J{1B}[H{1B}]0;ПВНЕД{07}КО' <<<"$screen" || fail "the program line: $screen"
grep -qF '10 REM {1B}[2J{1B}]0;Ь{07}МИР' <<<"$screen" || fail "the text line: $screen"
[[ $(tm display-message -p -t list '#{pane_title}') != *PWNED* && $(tm display-message -p -t list '#{pane_title}') != *pwned* ]] ||
    fail "the title was set"
pass "in a terminal: escapes in names and programs stay visible and harmless"
