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
