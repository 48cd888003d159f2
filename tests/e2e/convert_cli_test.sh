#!/usr/bin/env bash
# korvel-convert as a user runs it: recordings made by castool, the exit statuses, the summary
# on standard output, messages on standard error, --help and bad command lines.
source "$(dirname "$0")/convert_lib.sh"

# A round trip of our own binary tape file (the real ones of the corpus: convert_corpus_test).
make_lvt own.lvt D0 OWN01 4000 47FF 4000
record own.lvt SOUND.WAV
convert SOUND.WAV OUT.LVT
expect_status 0 own.lvt
cmp -s own.lvt OUT.LVT || fail "own.lvt does not come back byte for byte"
expect_line "Записывается:  OUT.LVT"
expect_line "Читается:      OWN01"
expect_line "Информация:    $(lvt_summary own.lvt)"
expect_line "KC:            $(lvt_checksum own.lvt)"
expect_line "Итог:          файл прочитан полностью"
[[ ! -s err.txt ]] || fail "standard error is not a terminal, yet got: $(cat err.txt)"
pass "own.lvt: exit 0, the image byte for byte, its summary and checksum"

# An inverted recording needs --inverse.
record own.lvt PLAIN.WAV
sox PLAIN.WAV -b 8 -e unsigned-integer -c 1 INVERTED.WAV vol -1 2>/dev/null
convert --inverse INVERTED.WAV INV.LVT
expect_status 0 "--inverse"
cmp -s own.lvt INV.LVT || fail "--inverse does not recover the inverted recording"
pass "--inverse reads a recording of the opposite polarity"

# A recording that stops inside the data: status 5, the front of the file kept.
head -c $(($(stat -c %s PLAIN.WAV) * 2 / 3)) PLAIN.WAV > CUT.WAV
convert CUT.WAV CUT.LVT
expect_status 5 "a cut recording"
size=$(stat -c %s CUT.LVT)
((size > 22 && size < $(stat -c %s own.lvt))) || fail "the cut run left $size bytes"
cmp -s CUT.LVT <(head -c "$size" own.lvt) || fail "the cut run's bytes are not the front of the file"
expect_line "KC:            $(lvt_checksum CUT.LVT)"
pass "a recording cut short: exit 5, the bytes read so far and their checksum"

# An end address below the start: nothing to copy, and castool ends the recording right
# behind the address words. The tape file is complete all the same.
make_lvt back.lvt D0 BACK 5000 4FFF 5000
record back.lvt BACK.WAV
convert BACK.WAV BACK.LVT
expect_status 0 "an end address below the start"
cmp -s back.lvt BACK.LVT || fail "the file with nothing to copy is not its 22 header bytes"
expect_line "KC:            0000"
expect_line "Итог:          файл прочитан полностью"
pass "an end below the start at the end of the recording: exit 0, the 22 header bytes"

# A recording of over 2 GiB (sparse: the tape at its front, zeros behind) is read to sample
# 2^31 - 1 only. The warning comes at the start, while the run still reads the zeros behind
# the tape's last bit to the end of what it can reach.
cp PLAIN.WAV HUGE.WAV
truncate -s $((2 ** 31 - 1 + 44 + 5000)) HUGE.WAV  # 5000 samples past the last one read
"$CONVERT" HUGE.WAV HUGE.LVT > out.txt 2> err.txt &
pid=$!
deadline=$((SECONDS + 30))
until grep -qF "предупреждение" err.txt; do
    kill -0 "$pid" 2>/dev/null || break
    ((SECONDS < deadline)) || fail "no warning in 30 seconds"
    sleep 0.01
done
kill -0 "$pid" 2>/dev/null || fail "the warning did not come before the end of the run: $(cat err.txt)"
status=0
wait "$pid" || status=$?
expect_status 0 "a recording of over 2 GiB"
grep -qxF "korvel-convert: предупреждение: в записи больше 2147483647 сэмплов; читаются только первые 2147483647, остальные 5000 пропускаются" err.txt ||
    fail "the warning reads: $(cat err.txt)"
cmp -s own.lvt HUGE.LVT || fail "the tape at the front of the long recording did not come back"
expect_line "Всего сэмплов: 2147483647"
rm -f HUGE.WAV
pass "a recording of over 2 GiB: warned of at the start, read to 2^31 - 1 samples"

# The four messages, by number.
convert MISSING.WAV X.LVT
expect_status 1 "a missing source"
grep -qF "Исходный файл не найден: MISSING.WAV" err.txt || fail "message 1 not shown: $(cat err.txt)"
[[ ! -e X.LVT && ! -s out.txt ]] || fail "a missing source created a file or printed a summary"
convert PLAIN.WAV no/such/dir.LVT
expect_status 2 "an uncreatable target"
grep -qF "Ошибка создания файла" err.txt || fail "message 2 not shown"
cp PLAIN.WAV KEEP.WAV
convert PLAIN.WAV ./PLAIN.WAV
expect_status 2 "the source as target"
cmp -s PLAIN.WAV KEEP.WAV || fail "naming the source as target changed the recording"
# Devices are written, not cut: /dev/full refuses the signature, /dev/null takes a whole run.
convert PLAIN.WAV /dev/full
expect_status 4 "/dev/full as target"
grep -qF "Ошибка записи файла: /dev/full" err.txt || fail "message 4 not shown for /dev/full: $(cat err.txt)"
convert PLAIN.WAV /dev/null
expect_status 0 "/dev/null as target"
expect_line "Итог:          файл прочитан полностью"
head -c 32811 PLAIN.WAV > SHORT.WAV
convert SHORT.WAV SHORT.LVT
expect_status 3 "a recording under one block"
grep -qF "Ошибка чтения файла" err.txt || fail "message 3 not shown"
[[ $(stat -c %s SHORT.LVT) == 9 ]] || fail "the short run did not leave the signature alone"
# A file-size limit (in blocks of 1024 bytes) refuses the signature at 0 and the data at 1, as
# a full disk would: the program must not die of SIGXFSZ, which ends it by default. Its output
# goes through pipes, which the limit does not bind; the status is the program's (pipefail).
for blocks in 0 1; do
    status=0
    { ( ulimit -f "$blocks"; exec "$CONVERT" PLAIN.WAV LIMIT.LVT ) 2>&1 1>&3 | cat > err.txt; } 3>&1 |
        cat > out.txt || status=$?
    expect_status 4 "a file-size limit of $blocks blocks"
    grep -qF "Ошибка записи файла: LIMIT.LVT" err.txt || fail "message 4 not shown: $(cat err.txt)"
    grep -qF "файл прочитан полностью" out.txt && fail "a failed write passed for a complete file"
    [[ $(stat -c %s LIMIT.LVT) == $((blocks * 1024)) ]] || fail "the limited file is not cut at the limit"
done
pass "missing source 1, uncreatable target 2, source as target 2, /dev/full 4, /dev/null 0, short recording 3, file-size limit 4"

# A summary that cannot be written: standard output full or closed.
for how in full closed; do
    status=0
    if [[ $how == full ]]; then
        "$CONVERT" PLAIN.WAV LOST.LVT > /dev/full 2> err.txt || status=$?
    else
        "$CONVERT" PLAIN.WAV LOST.LVT >&- 2> err.txt || status=$?
    fi
    expect_status 74 "standard output $how"
    grep -qF "не удалось вывести сводку" err.txt || fail "no word of the lost summary: $(cat err.txt)"
    cmp -s own.lvt LOST.LVT || fail "the LVT file is not whole when only the summary is lost"
done
pass "a summary lost to a full or closed standard output: exit 74, the LVT file whole"

# Help and bad command lines.
convert --help
expect_status 0 "--help"
grep -qF -- "--inverse" out.txt || fail "--help does not explain --inverse"
for args in "" "one.wav" "a b c" "--nonsense a.wav b.lvt"; do
    # shellcheck disable=SC2086
    convert $args
    expect_status 64 "arguments '$args'"
    grep -qF -- "--help" err.txt || fail "a bad command line does not point to --help"
done
pass "--help, and status 64 for bad command lines"

# A tape name of control bytes reaches the terminal escaped.
perl -e 'print "LVOV/2.0/", pack("C", 0xD0), "\e]0;X\a", pack("v3", 0x100, 0x10F, 0x100), "A" x 16' > ctl.lvt
record ctl.lvt CTL.WAV
convert CTL.WAV CTL.LVT
expect_status 0 "a tape name with control bytes"
cmp -s ctl.lvt CTL.LVT || fail "the control-byte name was not kept in the file"
expect_line 'Читается:      \x1B]0;X\x07'
LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' out.txt && fail "a control byte reached standard output"
pass "a tape name with ESC and BEL is printed escaped and stored as read"
