#!/usr/bin/env bash
# korvel-list on real files: the corpus images, images of our own making of each type, and
# broken files (not LVT, cut in the header, a binary file short of its data, a folder, a
# missing file); its exit statuses, its JSON, and no control character on the terminal.
source "$2/tests/e2e/programs_lib.sh"
need_corpus aerocobr.lvt bstect.lvt
LIST=$BUILD_DIR/korvel-list
[[ -x $LIST ]] || fail "$LIST is not built"
LISTING=$CORPUS/../listing/bstect.list
SAVED=$CORPUS/../ea/bstect-save.lvt

run() {  # run ARGS...: korvel-list's output in out.txt and err.txt, its status in $status
    status=0
    "$LIST" "$@" > out.txt 2> err.txt || status=$?
}
expect_status() { [[ $status == "$1" ]] || fail "$2: exit status $status, not $1 ($(cat err.txt))"; }
body() { sed '1,/^$/d' out.txt; }  # what follows the header

run "$CORPUS/bstect.lvt"
expect_status 0 "bstect"
for line in "Тип: D3, программа на Бейсике (CSAVE)" "Имя: BSTECT (на экране машины: BSTECT)" \
            "Байт: 2692" "KC: 02EBB0" "Строк: 135 (10-11380)" "Полный: да"; do
    grep -qxF "$line" out.txt || fail "bstect: no '$line' in $(head -10 out.txt)"
done
if [[ -f $LISTING ]]; then
    perl -Mutf8 -CO -e 'local $/; open my $f, "<:raw", $ARGV[0] or die; my $t = <$f>;
        $t =~ s/\r\n/\n/g; $t =~ tr/\x60-\x7E/ЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧ/; print $t' "$LISTING" > bstect.utf8
    body | cmp -s - bstect.utf8 || fail "bstect: the listing is not the machine's"
fi
run --hex "$CORPUS/bstect.lvt"
body | head -1 | grep -qx "1723  3C 17 0A 00 8E 20 74 65 73 74 6F 77 61 71 20 70  <.... ТЕСТОВАЯ П" ||
    fail "bstect --hex: $(body | head -1)"
run "$CORPUS/aerocobr.lvt"
expect_status 0 "aerocobr"
grep -qxF "Адреса: 7C9C-A352, запуск 9A3E" out.txt && grep -qxF "KC: 0EF660" out.txt || fail "aerocobr: $(head -8 out.txt)"
[[ $(body | wc -l) == $(( (0xA352 - 0x7C9C + 1 + 15) / 16 )) ]] || fail "aerocobr: $(body | wc -l) dump lines"
# The last line: the data's last 7 bytes (A34C-A352), as the file holds them.
last=$(tail -c 7 "$CORPUS/aerocobr.lvt" | od -An -tx1 | tr 'a-f' 'A-F' | xargs)
body | tail -1 | grep -q "^A34C  $last  " || fail "aerocobr: the last line $(body | tail -1), not $last"
if [[ -f $SAVED ]]; then
    run "$SAVED"
    expect_status 0 "the SAVE text"
    grep -qxF "Тип: EA, текст (SAVE)" out.txt || fail "the SAVE text: $(head -4 out.txt)"
    [[ ! -f bstect.utf8 ]] || body | cmp -s - bstect.utf8 || fail "the SAVE text does not read as its program"
fi
pass "the corpus images: header, listing, text and dump"

# Our own: a binary file, a BASIC program with a Cyrillic name, a wrong link and a byte EEh,
# a text, a type of no rule; the name bytes with control characters.
make_lvt own.lvt D0 OWN01 4000 4012 4000
perl -e 'print "LVOV/2.0/", pack("C", 0xD3), "kot\x1b[2",
    pack("v", 0x1799), pack("v", 10), "\x95\"priwet\"\0", pack("v", 0x1738), pack("v", 20), "\x89\xEE\0",
    pack("v", 0), "\0" x 7' > prog.lvt
perl -e 'print "LVOV/2.0/", pack("C", 0xEA), "TEXT\0\0", "\r\n10 PRINT\"mir\"\r\n", "\x1A" x 5' > text.lvt
perl -e 'print "LVOV/2.0/", pack("C", 0x42), "ODD\0\0\0", "\x07\x1b[31m"' > odd.lvt
run own.lvt prog.lvt text.lvt odd.lvt
expect_status 0 "our own images"
grep -qxF "Адреса: 4000-4012, запуск 4000" out.txt || fail "own.lvt's addresses"
grep -qxF 'Имя: kot\x1B[2 (на экране машины: КОТ\x1B[2)' out.txt || fail "the name both ways: $(grep Имя out.txt)"
grep -qxF '10 PRINT"ПРИВЕТ"' out.txt || fail "the program's first line"
grep -qxF "'! ССЫЛКА 1799, А НЕ 1731" out.txt || fail "the wrong link is not noted"
grep -qxF '20 RUN{EE}' out.txt || fail "the byte EEh is not escaped"
grep -qxF '10 PRINT"МИР"' out.txt || fail "the text's line"
grep -qxF "Полный: правило для этого типа неизвестно" out.txt || fail "the type of no rule"
grep -qxF "0010  07 1B 5B 33 31 6D                                ..[31М" out.txt || fail "odd.lvt's dump"
LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' out.txt err.txt && fail "a control character reached the output"
pass "our own images of every type, with names and bytes that must not reach the terminal"

# Broken files: a clear message each, the others still listed, the highest status.
cp "$SOURCE_DIR/examples/SOUND001.WAV" sound.wav
head -c 12 own.lvt > cut.lvt
head -c 30 "$CORPUS/aerocobr.lvt" > short.lvt
mkdir folder
run sound.wav cut.lvt own.lvt missing.lvt folder
expect_status 3 "files that cannot be listed"
grep -qF "sound.wav: не образ LVT" err.txt || fail "not LVT: $(cat err.txt)"
grep -qF "cut.lvt: образ оборван в заголовке: 12 байт из 16" err.txt || fail "cut: $(cat err.txt)"
grep -qF "missing.lvt: не читается" err.txt || fail "missing: $(cat err.txt)"
grep -qF "folder: это папка" err.txt || fail "a folder: $(cat err.txt)"
grep -qxF "Адреса: 4000-4012, запуск 4000" out.txt || fail "the good file among them is not listed"
run short.lvt
expect_status 1 "a binary file short of its data"
grep -qF "short.lvt: адреса обещают 9911 байт данных, а в файле 8" err.txt || fail "short: $(cat err.txt)"
grep -qxF "Полный: нет" out.txt && [[ $(body | wc -l) == 1 ]] || fail "short: listed as far as it goes: $(cat out.txt)"
run
expect_status 2 "no file"
run --bogus own.lvt
expect_status 2 "an unknown option"
pass "broken files: a clear message each, the rest listed, the exit status"

run --json "$CORPUS/bstect.lvt" own.lvt cut.lvt prog.lvt
expect_status 3 "--json"
perl -Mutf8 -MJSON::PP -e 'local $/; my $f = decode_json(<STDIN>)->{files};
    @$f == 4 or die "count"; $f->[0]{kc} eq "02EBB0" && $f->[0]{lines} == 135 && $f->[0]{last_line} == 11380 &&
    $f->[0]{complete} or die "bstect";
    $f->[1]{start} eq "4000" && $f->[1]{end} eq "4012" && $f->[1]{bytes} == 41 or die "own";
    $f->[2]{error} =~ /оборван/ && !exists $f->[2]{type} or die "cut";
    $f->[3]{name_text} eq "КОТ\\x1B[2" && $f->[3]{marked_lines}[0] eq "10" or die "prog"' < out.txt ||
    fail "--json: $(cat out.txt)"
pass "--json: the header fields of every file, the error of one that cannot be listed"

"$LIST" --help | grep -q -- "--hex" || fail "--help"
[[ $("$LIST" --version) == "korvel-list $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")" ]] ||
    fail "--version: $("$LIST" --version)"
pass "--help and --version"
