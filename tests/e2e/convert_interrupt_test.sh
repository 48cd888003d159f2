#!/usr/bin/env bash
# Stop signals sent to the real korvel-convert during a long run: Ctrl-C's SIGINT, SIGTERM and
# SIGHUP all end it as a stop does. Before the copy the file holds the signature alone; during
# the copy it keeps every byte read so far, and the summary's checksum is theirs. Either way
# the run ends cleanly with status 128 + the signal's number.
source "$(dirname "$0")/convert_lib.sh"

# Starts the converter on WAV and LVT and sends it SIGNAL once the LVT file has reached MIN
# bytes: interrupt_at SIGNAL WAV LVT MIN. SIGNAL may be a comma-separated list, all sent while
# the process is stopped. The process is held stopped while the file is looked at, so the signal lands while
# the run is still in the phase the size shows. Prints the exit status, or MISSED when the
# run was over before the file grew that far.
interrupt_at() {
    perl -MPOSIX=:sys_wait_h -MTime::HiRes=usleep -e '
        my ($convert, $signal, $wav, $lvt, $min) = @ARGV;
        my $pid = fork // die "fork: $!";
        if ($pid == 0) {
            open STDOUT, ">", "out.txt" or die; open STDERR, ">", "err.txt" or die;
            $SIG{HUP} = "IGNORE" if $ENV{IGNORE_HUP};  # as nohup starts a program
            exec $convert, $wav, $lvt or POSIX::_exit(127);
        }
        while (1) {
            kill "STOP", $pid;
            my $size = -s $lvt // 0;
            if ($size >= $min) { kill $_, $pid for split /,/, $signal; kill "CONT", $pid; last }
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
        rm -f "$3"
        result=$(interrupt_at "$@")
        [[ $result != MISSED ]] && { echo "$result"; return; }
    done
    fail "the run always ended before SIG$1 could be sent"
}

# During the copy: a tape file of 65,536 data bytes, stopped once a part of it is on disk. The
# summary's checksum is that of the whole file, so no byte read is still held back.
make_lvt big.lvt D0 BIG 0000 FFFF 0000
record big.lvt BIG.WAV
for case in "INT 130 по Ctrl-C" "TERM 143 сигналом SIGTERM" "HUP 129 сигналом SIGHUP"; do
    read -r signal code cause <<<"$case"
    status=$(interrupt_until_caught "$signal" BIG.WAV BIG.LVT 8000)
    expect_status "$code" "SIG$signal during the copy"
    size=$(stat -c %s BIG.LVT)
    ((size >= 8000 && size < 65558)) || fail "the copy stopped by SIG$signal left $size bytes"
    cmp -s BIG.LVT <(head -c "$size" big.lvt) || fail "the stopped copy's bytes are not the front of the file"
    expect_line "KC:            $(lvt_checksum BIG.LVT)"
    expect_line "Итог:          копирование остановлено $cause"
    expect_line "Информация:    B:0000,FFFF,0000"
    pass "SIG$signal during the copy: status $code, $((size - 22)) data bytes kept, their checksum shown"
done

# A signal ignored when the program started stays ignored: SIGHUP under nohup.
status=$(IGNORE_HUP=1 interrupt_until_caught HUP BIG.WAV BIG.LVT 8000)
expect_status 0 "SIGHUP sent to a run that started with it ignored"
cmp -s BIG.LVT big.lvt || fail "the run that ignored SIGHUP did not write the whole file"
pass "SIGHUP ignored at the start stays ignored: the run completes"

# A second stop signal ends the program at once: both arrive together, SIGINT is taken first
# (the lower number) and SIGTERM then finds its default back.
status=$(interrupt_until_caught INT,TERM BIG.WAV BIG.LVT 8000)
[[ $status == "signal 15" ]] || fail "a second stop signal did not end the program at once: $status"
pass "a second stop signal ends the program at once"

# Before the copy: a long lead-in whose periods alternate between 8 and 20 samples keeps the
# first calibration busy (it never finds 200 alike in a row) until SIGINT arrives.
perl -e '
    open my $f, "<:raw", "BIG.WAV" or die; read $f, my $header, 44;
    binmode STDOUT; print $header;
    print((("\xff" x 4) . ("\x00" x 4) . ("\xff" x 10) . ("\x00" x 10)) x 1_500_000);
    local $/; print <$f>;
' > LEADIN.WAV
status=$(interrupt_until_caught INT LEADIN.WAV LEADIN.LVT 9)
expect_status 130 "SIGINT during the first calibration"
cmp -s LEADIN.LVT <(printf 'LVOV/2.0/') || fail "the stopped run left more than the signature"
expect_line "Итог:          остановлено по Ctrl-C до начала копирования"
expect_line "KC:            [недоступна]"
pass "SIGINT before the copy: status 130, the signature alone"
