#!/usr/bin/env bash
# A recording on a slow medium: every block read takes a while. The name header and the
# address words are read without a poll, so the poll that starts each of these phases must
# put its text on the terminal at once; otherwise the window goes on saying "Синхронизация..."
# through the whole phase. While a phase without polls lasts, the sample position shown stands
# still at the value of that poll.
source "$(dirname "$0")/app_tmux_lib.sh"
source "$SOURCE_DIR/tests/e2e/app_process_lib.sh"

make_lvt "$WORK/tape.lvt" D0 SLOWLY 4000 400F 4000
record "$WORK/tape.lvt" "$WORK/run/SOUND001.WAV"

start_shell
run_korvel_tracked 400
open_settings
keys Enter
operation_row() { screen_text | grep -F 'Операция:' || true; }
sample_pos_row() { screen_text | grep -F 'Текущий сэмпл:' || true; }
for phase in 'Поиск заголовка...' 'Поиск тела файла...'; do
    wait_for "Операция:      $phase" 60
    first=$(sample_pos_row)
    # Longer than a frame of the terminal, shorter than one block read.
    sleep 0.15
    if [[ $(operation_row) == *"$phase"* ]]; then
        [[ $(sample_pos_row) == "$first" ]] || fail "the sample position moved during $phase with no poll"
    fi
    pass "the terminal shows \"$phase\" while the run reads without polls"
done
wait_for 'Всё! Жмите кнопку...' 120
keys Escape
wait_gone 'Прогресс'
cmp "$WORK/tape.lvt" "$WORK/run/OUT.LVT" || fail "the LVT file differs from the tape image"
keys M-x
expect_exit_and_restored 0
pass "the slow run ends with the tape image intact"
