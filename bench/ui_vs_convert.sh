#!/usr/bin/env bash
# The text-mode program against the batch converter on one recording of a 65,536-byte tape
# file (start 0000, end FFFF), in the same run: the program in tmux from accepting the
# settings dialog to "Всё! Жмите кнопку..." on the screen, the converter from start to exit.
# Goal: the program takes at most 1.5 times as long. Then the program's processor time over a
# few seconds of waiting for input, in the main loop and in a finished run's final wait: ~0.
#
#   bench/ui_vs_convert.sh [BUILD_DIR] [REPEATS]
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
REPEATS=${2:-3}
KORVEL=$BUILD_DIR/korvel
CONVERT=$BUILD_DIR/korvel-convert
for tool in tmux castool sox perl; do command -v $tool >/dev/null || { echo "needs $tool" >&2; exit 2; }; done
for prog in "$KORVEL" "$CONVERT"; do [[ -x $prog ]] || { echo "$prog is not built" >&2; exit 2; }; done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-bench.XXXXXX")
SOCKET=korvel-bench-$$
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
trap 'tm kill-server >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
now() { date +%s.%N; }
elapsed() { perl -e 'printf "%.3f", $ARGV[1] - $ARGV[0]' "$1" "$2"; }
# Processor time (user + system) of a process so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The recording.
perl -e 'print "LVOV/2.0/", pack("C", 0xD0), "BIGONE", pack("v3", 0, 0xFFFF, 0),
         pack("C*", map { ($_ * 37 + 11) & 255 } 0 .. 65535)' > "$WORK/tape.lvt"
castool convert lviv "$WORK/tape.lvt" "$WORK/castool.wav" >/dev/null
sox -D "$WORK/castool.wav" -b 8 -e unsigned-integer -c 1 "$WORK/SOUND001.WAV" 2>/dev/null
rm -f "$WORK/castool.wav"
samples=$(( $(stat -c %s "$WORK/SOUND001.WAV") - 44 ))
echo "recording: $samples samples, 65,536 data bytes"

convert_once() {
    rm -f "$WORK/conv.lvt"
    local t0 t1
    t0=$(now)
    "$CONVERT" "$WORK/SOUND001.WAV" "$WORK/conv.lvt" >/dev/null 2>&1
    t1=$(now)
    cmp -s "$WORK/tape.lvt" "$WORK/conv.lvt" || { echo "the converter's LVT differs" >&2; exit 1; }
    elapsed "$t0" "$t1"
}

screen() { tm capture-pane -p -t app; }
wait_screen() {  # text, seconds
    local deadline=$((SECONDS + $2))
    until screen | grep -qF -- "$1"; do
        ((SECONDS < deadline)) || { echo "timed out waiting for: $1" >&2; screen >&2; exit 1; }
    done
}

tm new-session -d -s app -x 80 -y 25 "cd '$WORK' && exec env TERM=xterm-256color LANG=C.UTF-8 '$KORVEL'"
tm set-option -g status off
wait_screen 'Alt-X Выход' 15
pid=$(tm display-message -p -t app '#{pane_pid}')

ui_once() {
    rm -f "$WORK/OUT.LVT"
    tm send-keys -t app F10
    sleep 0.2
    tm send-keys -t app Enter
    wait_screen 'Начальные данные' 10
    local t0 t1
    t0=$(now)
    tm send-keys -t app Enter
    wait_screen 'Всё! Жмите кнопку...' 120
    t1=$(now)
    elapsed "$t0" "$t1"
}
close_window() {
    tm send-keys -t app Escape
    local deadline=$((SECONDS + 10))
    while screen | grep -qF 'Прогресс'; do ((SECONDS < deadline)) || { echo "window stays" >&2; exit 1; }; done
    cmp -s "$WORK/tape.lvt" "$WORK/OUT.LVT" || { echo "the program's LVT differs" >&2; exit 1; }
}

# The terminal's round trip, measured the same way: from a key sent to the screen showing
# its answer (F1 and the About box), so the program's own share can be told apart.
round_trip_once() {
    local t0 t1
    t0=$(now)
    tm send-keys -t app F1
    wait_screen 'Information' 10
    t1=$(now)
    tm send-keys -t app Enter
    local deadline=$((SECONDS + 10))
    while screen | grep -qF 'Information'; do ((SECONDS < deadline)) || { echo "About box stays" >&2; exit 1; }; done
    elapsed "$t0" "$t1"
}

idle_ticks() {  # seconds
    local a b
    a=$(cpu_ticks "$pid")
    sleep "$1"
    b=$(cpu_ticks "$pid")
    echo $((b - a))
}

ui_times=() convert_times=() trip_times=()
for ((i = 1; i <= REPEATS; i++)); do
    convert_times+=("$(convert_once)")
    trip_times+=("$(round_trip_once)")
    ui_times+=("$(ui_once)")
    if ((i == REPEATS)); then final_wait_ticks=$(idle_ticks 3); fi
    close_window
done
main_loop_ticks=$(idle_ticks 3)
tm send-keys -t app M-x

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
ui=$(median "${ui_times[@]}")
conv=$(median "${convert_times[@]}")
trip=$(median "${trip_times[@]}")
ratio=$(perl -e 'printf "%.2f", $ARGV[0] / $ARGV[1]' "$ui" "$conv")
net=$(perl -e 'printf "%.2f", ($ARGV[0] - $ARGV[2]) / $ARGV[1]' "$ui" "$conv" "$trip")
hz=$(getconf CLK_TCK)
echo "korvel-convert: ${convert_times[*]} s (median $conv s)"
echo "korvel in tmux: ${ui_times[*]} s (median $ui s)"
echo "terminal round trip (F1 to the About box): ${trip_times[*]} s (median $trip s)"
echo "ratio: $ratio (goal: at most 1.50); less the round trip: $net"
echo "idle processor time over 3 s: main loop $main_loop_ticks ticks, final wait $final_wait_ticks ticks (1 tick = 1/$hz s)"
ok=1
perl -e 'exit($ARGV[0] <= 1.5 ? 0 : 1)' "$ratio" || { echo "FAIL: slower than 1.5 times the converter"; ok=0; }
((main_loop_ticks <= 2)) || { echo "FAIL: the main loop uses the processor while waiting"; ok=0; }
((final_wait_ticks <= 2)) || { echo "FAIL: the final wait uses the processor while waiting"; ok=0; }
((ok)) && echo "PASS"
((ok))
