# Shared by the application's end-to-end tests (sourced, with BUILD_DIR and SOURCE_DIR as $1
# and $2): the real program in a private tmux server of 80x25 with TERM=xterm-256color, a
# shell around it, tape images and their recordings made with castool and sox, and waits that
# poll the screen with a timeout.
set -euo pipefail

BUILD_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
KORVEL=$BUILD_DIR/korvel
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-e2e.XXXXXX")
SOCKET=korvel-e2e-$$
mkdir -p "$WORK/run"

tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
cleanup() {
    tm kill-server >/dev/null 2>&1 || true
    # The shell may still be on its way out.
    rm -rf "$WORK" 2>/dev/null || { sleep 0.5; rm -rf "$WORK"; }
}
trap cleanup EXIT

screen_text() { tm capture-pane -p -t app 2>/dev/null || true; }
fail() {
    echo "FAIL: $*" >&2
    echo "--- screen ---" >&2
    screen_text >&2
    exit 1
}
pass() { echo "PASS: $*"; }

# A tmux pane of 80x25 running a plain shell in $WORK/run; `run_korvel` starts the program
# there and reports its exit code on the screen when it ends.
start_shell() {
    command -v tmux >/dev/null || fail "tmux is not installed"
    [[ -x $KORVEL ]] || fail "$KORVEL is not built"
    tm new-session -d -s app -x 80 -y 25 \
        "cd '$WORK/run' && env -i PATH='$PATH' HOME='$WORK' HISTFILE=/dev/null LANG=C.UTF-8 TERM=xterm-256color PS1='$ ' bash --norc --noprofile -i"
    tm set-option -g status off
    tm resize-window -t app -x 80 -y 25 >/dev/null 2>&1 || true
    wait_for '$' 10
}
run_korvel() {
    tm send-keys -t app "clear; echo BEFORE-KORVEL; $KORVEL; echo KORVEL-EXIT=\$?" Enter
    wait_for 'Alt-X Выход' 15
}
keys() { tm send-keys -t app "$@"; }

# Waits until the screen shows the text (fixed string), at most $2 seconds (default 20).
wait_for() {
    local text=$1 limit=${2:-20}
    local deadline=$((SECONDS + limit))
    while ((SECONDS < deadline)); do
        screen_text | grep -qF -- "$text" && return 0
        sleep 0.05
    done
    fail "timed out after ${limit}s waiting for: $text"
}
# Waits until the screen no longer shows the text.
wait_gone() {
    local text=$1 limit=${2:-20}
    local deadline=$((SECONDS + limit))
    while ((SECONDS < deadline)); do
        screen_text | grep -qF -- "$text" || return 0
        sleep 0.05
    done
    fail "timed out after ${limit}s waiting for the screen to lose: $text"
}
screen_has() { screen_text | grep -qF -- "$1"; }
screen_row() { screen_text | sed -n "$(($1 + 1))p"; }

# An LVT image: make_lvt FILE TYPE NAME START END RUN, hexadecimal numbers; the data is a
# fixed pattern of END - START + 1 bytes.
make_lvt() {
    perl -e '
        my ($type, $name, $s, $e, $r) = (hex $ARGV[0], $ARGV[1], hex $ARGV[2], hex $ARGV[3], hex $ARGV[4]);
        print "LVOV/2.0/", pack("C", $type), pack("a6", $name), pack("v3", $s, $e, $r);
        print pack("C*", map { ($_ * 37 + 11) & 255 } $s .. $e);
    ' "$2" "$3" "$4" "$5" "$6" > "$1"
}
# The recording of an LVT image as an 8-bit unsigned mono WAV file: record LVT WAV.
record() {
    command -v castool >/dev/null || fail "castool (mame-tools) is not installed"
    command -v sox >/dev/null || fail "sox is not installed"
    castool convert lviv "$1" "$WORK/castool.wav" >/dev/null
    sox -D "$WORK/castool.wav" -b 8 -e unsigned-integer -c 1 "$2" 2>/dev/null
    rm -f "$WORK/castool.wav"
}
# What the progress window shows for an LVT image: its header summary and its checksum.
lvt_summary() {
    perl -e '
        local $/; open my $f, "<:raw", $ARGV[0] or die; my $b = <$f>;
        my ($type, $s, $e, $r) = (unpack("C", substr($b, 9, 1)), unpack("v3", substr($b, 16, 6)));
        my $letter = $type == 0xD0 ? "B" : $type == 0xD3 ? "C" : "?";
        printf "%s:%04X,%04X,%04X\n", $letter, $s, $e, $r;
    ' "$1"
}
lvt_checksum() {
    perl -e '
        local $/; open my $f, "<:raw", $ARGV[0] or die; my $b = <$f>;
        my $sum = 0; $sum += $_ for unpack("C*", substr($b, 22));
        if ($sum >= 0x10000) { printf "%02X%04X\n", $sum >> 16, $sum & 0xFFFF } else { printf "%04X\n", $sum }
    ' "$1"
}

# After the program has ended: its exit code, and the terminal as it was before it started
# (the shell's own screen back, no alternate screen, mouse reporting off, cursor shown, the
# line discipline cooked and echoing).
expect_exit_and_restored() {
    local code=$1
    wait_for "KORVEL-EXIT=" 15
    screen_has "KORVEL-EXIT=$code" || fail "exit code is not $code"
    screen_has "BEFORE-KORVEL" || fail "the shell's screen did not come back"
    screen_has "Alt-X Выход" && fail "the program's screen is still shown"
    local flags
    flags=$(tm display-message -p -t app '#{alternate_on} #{mouse_any_flag} #{mouse_button_flag} #{mouse_sgr_flag} #{cursor_flag}')
    [[ $flags == "0 0 0 0 1" ]] || fail "terminal modes left behind (alternate mouse-any mouse-button sgr cursor): $flags"
    keys "clear; stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo|isig)' | tr '\n' ' '; echo" Enter
    wait_for "icanon" 10
    screen_has "-icanon" && fail "the terminal is left in raw mode"
    screen_has "-echo" && fail "the terminal is left without echo"
    return 0
}
