#!/usr/bin/env bash
# SIGTERM and SIGHUP end korvel as its stop button and a quit would: during the copy the copy
# ends, the file keeps every byte decoded up to the stop (the data is written in chunks of
# 4 KiB, and the tape here has fewer data bytes than that, so a file cut off unflushed would
# hold its 22 header bytes alone), the terminal is given back, and korvel ends by the signal.
# Outside a run the signal ends it all the same, the terminal restored.
source "$(dirname "$0")/app_tmux_lib.sh"
source "$SOURCE_DIR/tests/e2e/app_process_lib.sh"

make_lvt "$WORK/tape.lvt" D0 SIGNAL 4000 4BB7 4000  # 3000 data bytes
record "$WORK/tape.lvt" "$WORK/run/SOUND001.WAV"
image_size=$(stat -c %s "$WORK/tape.lvt")

start_shell
for sig in TERM HUP; do
    status=$((128 + $(kill -l "$sig")))
    rm -f "$WORK/run/OUT.LVT"
    run_korvel_tracked 40
    open_settings
    keys Enter
    wait_for 'Операция:      Загрузка файла...' 60
    sleep 1
    screen_has 'Загрузка файла...' || fail "the copy was over before SIG$sig could be sent"
    signal_korvel "$sig"
    expect_exit_and_restored "$status"
    size=$(stat -c %s "$WORK/run/OUT.LVT")
    ((size > 22)) || fail "SIG$sig: the LVT file holds $size bytes, no data byte decoded before the stop"
    ((size < image_size)) || fail "SIG$sig: the copy was complete ($size bytes): the signal came too late"
    cmp -n "$size" "$WORK/tape.lvt" "$WORK/run/OUT.LVT" || fail "SIG$sig: the bytes kept differ from the image's"
    pass "SIG$sig during the copy keeps $((size - 22)) decoded bytes, restores the terminal and ends with $status"
done

# Outside a run: at the main screen, and with the settings dialog open (no file touched).
run_korvel_tracked
signal_korvel TERM
expect_exit_and_restored 143
pass "SIGTERM at the main screen ends korvel with the terminal restored"

rm -f "$WORK/run/OUT.LVT"
run_korvel_tracked
open_settings
signal_korvel HUP
expect_exit_and_restored 129
[[ -e $WORK/run/OUT.LVT ]] && fail "SIGHUP in the settings dialog started the run"
pass "SIGHUP in the settings dialog ends korvel, no file touched"

# The terminal itself goes away during the copy (its tmux session is killed): the hang-up
# ends korvel the same way, and the file keeps the bytes decoded before it.
rm -f "$WORK/run/OUT.LVT" "$KORVEL_PID_FILE"
tm new-session -d -s gone -x 80 -y 25 \
    "cd '$WORK/run' && env -i PATH='$PATH' LANG=C.UTF-8 TERM=xterm-256color LD_PRELOAD='$SLOW_READS' SLOW_READS_MS=40 ASAN_OPTIONS=verify_asan_link_order=0 sh -c 'echo \$\$ > \"\$1\"; exec \"\$2\"' sh '$KORVEL_PID_FILE' '$KORVEL'"
gone_has() { tm capture-pane -p -t gone 2>/dev/null | grep -qF -- "$1"; }
for ((i = 0; i < 300; i++)); do gone_has 'Alt-X Выход' && break; sleep 0.05; done
gone_has 'Alt-X Выход' || fail "korvel did not start in the second terminal"
tm send-keys -t gone F10
sleep 0.2
tm send-keys -t gone Enter
for ((i = 0; i < 300; i++)); do gone_has 'Начальные данные' && break; sleep 0.05; done
tm send-keys -t gone Enter
for ((i = 0; i < 1200; i++)); do gone_has 'Загрузка файла...' && break; sleep 0.05; done
gone_has 'Загрузка файла...' || fail "the run in the second terminal never reached the copy"
sleep 1
gone_pid=$(cat "$KORVEL_PID_FILE")
tm kill-session -t gone
for ((i = 0; i < 200; i++)); do kill -0 "$gone_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$gone_pid" 2>/dev/null && fail "korvel outlived its terminal"
size=$(stat -c %s "$WORK/run/OUT.LVT")
((size > 22 && size < image_size)) || fail "the terminal gone during the copy left $size bytes"
cmp -n "$size" "$WORK/tape.lvt" "$WORK/run/OUT.LVT" || fail "the bytes kept differ from the image's"
pass "the terminal gone during the copy: korvel ends and keeps $((size - 22)) decoded bytes"
