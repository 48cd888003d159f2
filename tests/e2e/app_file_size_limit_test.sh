#!/usr/bin/env bash
# A file-size limit (ulimit -f) that the LVT file reaches during the copy: the write refused
# for its size fails like one on a full disk. korvel reports "Ошибка записи файла", goes on
# running, and quits normally afterwards; the file holds what the limit let through.
source "$(dirname "$0")/app_tmux_lib.sh"

make_lvt "$WORK/tape.lvt" D0 BIGONE 4000 6FFF 4000  # 12 KiB of data
record "$WORK/tape.lvt" "$WORK/run/SOUND001.WAV"

start_shell
keys "ulimit -f 4" Enter  # 4 blocks of 1024 bytes
run_korvel
open_settings
keys Enter
wait_for 'Ошибка записи файла' 60
screen_has 'Error' || fail "the message box is not titled Error"
keys Enter
wait_gone 'Ошибка записи файла'
screen_has 'Прогресс' && fail "the progress window was left on the desktop"
size=$(stat -c %s "$WORK/run/OUT.LVT")
((size <= 4096)) || fail "the LVT file grew past the limit: $size bytes"
cmp -n "$size" "$WORK/tape.lvt" "$WORK/run/OUT.LVT" || fail "the bytes written differ from the image's"
pass "a write past the file-size limit shows \"Ошибка записи файла\" and korvel goes on"
keys M-x
expect_exit_and_restored 0
pass "Alt-X then quits with exit code 0 and the terminal restored"
