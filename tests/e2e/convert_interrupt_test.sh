#!/usr/bin/env bash
# Ctrl-C (SIGINT) sent to the real korvel-convert during a long run: before the copy it leaves
# the signature alone; during the copy it keeps the bytes read so far, and the summary's
# checksum is theirs. Either way the run ends cleanly with status 130.
source "$(dirname "$0")/convert_lib.sh"

# Starts the converter on WAV and LVT and sends it SIGINT once the LVT file has reached MIN
# bytes. The process is held stopped while the file is looked at, so the signal lands while
# the run is still in the phase the size shows. Prints the exit status, or MISSED when the
# run was over before the file grew that far.
interrupt_at() {
    perl -MPOSIX=:sys_wait_h -MTime::HiRes=usleep -e '
        my ($convert, $wav, $lvt, $min) = @ARGV;
        my $pid = fork // die "fork: $!";
        if ($pid == 0) {
            open STDOUT, ">", "out.txt" or die; open STDERR, ">", "err.txt" or die;
            exec $convert, $wav, $lvt or POSIX::_exit(127);
        }
        while (1) {
            kill "STOP", $pid;
            my $size = -s $lvt // 0;
            if ($size >= $min) { kill "INT", $pid; kill "CONT", $pid; last }
            kill "CONT", $pid;
            if (waitpid($pid, WNOHANG) == $pid) { print "MISSED\n"; exit 0 }
            usleep(100);
        }
        waitpid($pid, 0);
        print WIFEXITED($?) ? WEXITSTATUS($?) : "signal " . WTERMSIG($?), "\n";
    ' "$CONVERT" "$@"
}

# Tries a few times: on a loaded machine the whole run may slip past the poll.
interrupt_until_caught() {
    local attempt result
    for attempt in 1 2 3 4 5; do
        rm -f "$2"
        result=$(interrupt_at "$@")
        [[ $result != MISSED ]] && { echo "$result"; return; }
    done
    fail "the run always ended before SIGINT could be sent"
}

# During the copy: a tape file of 65,536 data bytes, stopped once a part of it is on disk.
make_lvt big.lvt D0 BIG 0000 FFFF 0000
record big.lvt BIG.WAV
status=$(interrupt_until_caught BIG.WAV BIG.LVT 8000)
expect_status 130 "SIGINT during the copy"
size=$(stat -c %s BIG.LVT)
((size >= 8000 && size < 65558)) || fail "the stopped copy left $size bytes"
cmp -s BIG.LVT <(head -c "$size" big.lvt) || fail "the stopped copy's bytes are not the front of the file"
expect_line "KC:            $(lvt_checksum BIG.LVT)"
expect_line "Итог:          копирование остановлено по Ctrl-C"
expect_line "Информация:    B:0000,FFFF,0000"
pass "SIGINT during the copy: status 130, $((size - 22)) data bytes kept, their checksum shown"

# Before the copy: a long lead-in whose periods alternate between 8 and 20 samples keeps the
# first calibration busy (it never finds 200 alike in a row) until SIGINT arrives.
perl -e '
    open my $f, "<:raw", "BIG.WAV" or die; read $f, my $header, 44;
    binmode STDOUT; print $header;
    print((("\xff" x 4) . ("\x00" x 4) . ("\xff" x 10) . ("\x00" x 10)) x 1_500_000);
    local $/; print <$f>;
' > LEADIN.WAV
status=$(interrupt_until_caught LEADIN.WAV LEADIN.LVT 9)
expect_status 130 "SIGINT during the first calibration"
cmp -s LEADIN.LVT <(printf 'LVOV/2.0/') || fail "the stopped run left more than the signature"
expect_line "Итог:          остановлено по Ctrl-C до начала копирования"
expect_line "KC:            [недоступна]"
pass "SIGINT before the copy: status 130, the signature alone"
