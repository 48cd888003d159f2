#!/usr/bin/env bash
# korvel-extract stopped in the middle of a long recording by SIGINT, SIGTERM or SIGHUP: every
# file found before the stop is on disk under its name and in the report, the file being read
# is written as far as it got and reported incomplete, no temporary is left, and the exit
# status is 128 + the signal. A second signal ends it at once; a signal ignored when it was
# started (nohup) stays ignored. Killed outright, it has left each file found and the report so
# far in the recording's folder.
source "$2/tests/e2e/programs_lib.sh"
SLOW_READS=$BUILD_DIR/tests/slow_reads.so
[[ -f $SLOW_READS ]] || fail "$SLOW_READS is not built"

# A short file, then one that takes minutes of tape: the stop comes while the second is read.
make_lvt first.lvt D0 FIRST 4000 40FF 4000
make_lvt long.lvt D0 LONG 4000 BFFF 4000
"$SIGNAL" first.lvt long.lvt side.wav --bits 16 >/dev/null

# Runs korvel-extract in the background with every block read slowed down; its id in $pid.
# The signals it stops on are reset first: a shell starts background jobs with SIGINT ignored.
start_slow() {  # start_slow MS ENV_OPTION ARGS...
    local ms=$1 env_option=$2
    shift 2
    # An instrumented build checks that its runtime comes first; the shim goes before it.
    LD_PRELOAD=$SLOW_READS SLOW_READS_MS=$ms ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
        env "$env_option" "$EXTRACT" "$@" > out.txt 2> err.txt &
    pid=$!
}
finish() {  # finish: waits for the run, its status in $status
    status=0
    { wait "$pid"; } 2>/dev/null || status=$?  # no notice of a job killed on purpose
}
# Waits until the first file is final (on disk already, or after two seconds, by when the
# slowed reads have gone well past it: it ends within the side's first ten seconds, read in
# half a second), and then until the second one's name has been read (a second more: the name
# follows some seconds of gap and pilot; the second file lasts minutes, read in 20 seconds).
wait_first_file() {
    local deadline=$((SECONDS + 2))
    until [[ -f $1/side/01-FIRST.lvt ]] || ((SECONDS >= deadline)); do sleep 0.05; done
    sleep 1
}
no_temporaries() {
    local left
    left=$(find "$1" -name '.*partial*')
    [[ -z $left ]] || fail "$2: a temporary was left: $left"
}

for sig in INT TERM HUP; do
    number=$(kill -l "$sig")
    rm -rf "out-$sig"
    start_slow 40 --default-signal=INT,TERM,HUP -o "out-$sig" side.wav
    wait_first_file "out-$sig"
    kill -"$sig" "$pid"
    finish
    [[ $status == $((128 + number)) ]] || fail "SIG$sig: exit status $status, not $((128 + number)): $(cat err.txt)"
    cmp -s first.lvt "out-$sig/side/01-FIRST.lvt" || fail "SIG$sig: the first file is not on disk whole"
    grep -q "^01 .*FIRST .*полный$" out.txt || fail "SIG$sig: the first file is not in the report: $(cat out.txt)"
    grep -q "^02 .*LONG .*неполный$" out.txt || fail "SIG$sig: the file being read is not reported incomplete: $(cat out.txt)"
    size=$(stat -c %s "out-$sig/side/02-LONG.lvt")
    ((size > 22 && size < $(stat -c %s long.lvt))) || fail "SIG$sig: the file being read holds $size bytes"
    cmp -s "out-$sig/side/02-LONG.lvt" <(head -c "$size" long.lvt) || fail "SIG$sig: the cut file is not the front of the image"
    cmp -s out.txt "out-$sig/side/report.txt" || fail "SIG$sig: report.txt is not the report printed"
    no_temporaries "out-$sig" "SIG$sig"
done
pass "SIGINT, SIGTERM, SIGHUP mid-file: what was found is on disk and reported, status 128 + N"

# Killed outright (no handler sees SIGKILL): each file found is on disk already, and the
# recording's report.txt lists it, marked as still being read; nothing stands under the name
# of the file being read.
rm -rf killed && start_slow 40 --default-signal=INT,TERM,HUP -o killed side.wav
wait_first_file killed
kill -KILL "$pid"
finish
cmp -s first.lvt killed/side/01-FIRST.lvt || fail "SIGKILL: the first file is not on disk whole"
grep -q "^01 .*FIRST .*полный$" killed/side/report.txt || fail "SIGKILL: report.txt: $(cat killed/side/report.txt)"
grep -q "ещё читается" killed/side/report.txt || fail "SIGKILL: report.txt is not marked as read so far"
[[ ! -e killed/side/02-LONG.lvt ]] || fail "SIGKILL: the file being read stands under its name"
pass "killed outright: the files found and the report so far are in the folder"

# The report of a stopped run says so, in JSON too.
rm -rf json && start_slow 40 --default-signal=INT,TERM,HUP --json -o json side.wav
wait_first_file json
kill -TERM "$pid"
finish
[[ $status == 143 ]] || fail "--json, SIGTERM: exit status $status"
python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["recordings"][0]
assert r["stopped"] is True, r
assert [f["status"] for f in r["files"]] == ["complete", "incomplete"], r["files"]
' out.txt || fail "the JSON of a stopped run: $(cat out.txt)"
pass "the JSON report of a stopped run marks it stopped"

# A second signal ends the run at once. The recording is a pipe nobody writes to, so the run
# waits in its first read and the first signal can only ask it to stop.
mkfifo pipe.wav
exec 3<> pipe.wav
rm -rf second && start_slow 0 --default-signal=INT,TERM,HUP -o second pipe.wav
sleep 0.3
kill -INT "$pid"
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "the first signal ended a run waiting for its recording at once"
kill -TERM "$pid"
deadline=$((SECONDS + 5))
while kill -0 "$pid" 2>/dev/null; do ((SECONDS < deadline)) || fail "the second signal did not end the run"; sleep 0.05; done
finish
exec 3>&-
[[ $status == 143 ]] || fail "the second signal: exit status $status, not 143"
pass "a second signal ends the run at once"

# Started with SIGHUP ignored (as nohup does), a hangup does not stop it.
rm -rf nohup && start_slow 20 --ignore-signal=HUP -o nohup side.wav
wait_first_file nohup
kill -HUP "$pid"
sleep 0.3
kill -TERM "$pid"
finish
[[ $status == 143 ]] || fail "with SIGHUP ignored: exit status $status, not 143 (the hangup was not ignored)"
grep -q "^02 .*LONG .*неполный$" out.txt || fail "with SIGHUP ignored: $(cat out.txt)"
pass "a hangup ignored at the start stays ignored"
