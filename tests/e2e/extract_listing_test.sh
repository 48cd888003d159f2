#!/usr/bin/env bash
# Listings from korvel-extract: a side from the test-signal writer with the corpus program and
# its SAVE text, our own binary file and a generated BASIC program gives NN-NAME.bas beside
# each BASIC file (UTF-8, or with --listing raw the machine's LIST output byte for byte),
# NN-NAME.txt beside the SAVE text, none for the binary file and none with --no-listing; a
# program read through heavy hiss gets its doubtful lines noted and named in the report.
source "$2/tests/e2e/programs_lib.sh"
need_corpus bstect.lvt
LISTING=$CORPUS/../listing/bstect.list
SAVED=$CORPUS/../ea/bstect-save.lvt
[[ -f $LISTING && -f $SAVED ]] || { echo "SKIP: the listing corpus is not beside $CORPUS"; exit 77; }

# The machine's LIST output in UTF-8, by the character table alone: CR LF ends a line,
# 60h-7Eh are the Cyrillic capitals.
perl -Mutf8 -CO -e 'local $/; open my $f, "<:raw", $ARGV[0] or die; my $t = <$f>;
    $t =~ s/\r\n/\n/g; $t =~ tr/\x60-\x7E/ЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧ/; print $t' "$LISTING" > bstect.utf8

make_lvt own.lvt D0 OWN01 4000 43FF 4000
"$SIGNAL" "$CORPUS/bstect.lvt" "$SAVED" own.lvt side.wav --bits 16 --add-basic 600 >/dev/null 2>signal.err ||
    fail "korvel-signal: $(cat signal.err)"

status=0
"$EXTRACT" -o out side.wav > report.txt 2> err.txt || status=$?
[[ $status == 0 ]] || fail "exit status $status: $(cat report.txt err.txt)"
[[ $(cd out/side && ls | tr '\n' ' ') == "01-BSTECT.bas 01-BSTECT.lvt 02-BSTECT.lvt 02-BSTECT.txt 03-OWN01.lvt 04-"*".bas 04-"*".lvt report.json report.txt " ]] ||
    fail "the files written: $(ls out/side | tr '\n' ' ')"
cmp -s bstect.utf8 out/side/01-BSTECT.bas || fail "01-BSTECT.bas is not the machine's listing in UTF-8"
grep -qx '34 PRINT TAB(11);"НАБЕРИТЕ ЧИСЛО И"' out/side/01-BSTECT.bas || fail "line 34 does not read in Cyrillic"
cmp -s bstect.utf8 out/side/02-BSTECT.txt || fail "the SAVE text does not read as the program's listing"
grep -q "^01 .*BSTECT  *BSTECT .*02EBB0  *135 (10-11380) *полный$" report.txt ||
    fail "the report's BASIC row: $(cat report.txt)"
pass "the corpus program and its SAVE text come with their listing, as the machine lists it"

# The generated program: its lines listed as stored (numbers 10, 20, ... and keywords), no note.
basic=(out/side/04-*.bas)
grep -q "^'!" "${basic[0]}" && fail "the generated program has notes: $(grep "^'!" "${basic[0]}")"
grep -qv '^[0-9]\+ ' "${basic[0]}" && fail "a line does not start with its number: $(grep -v '^[0-9]\+ ' "${basic[0]}" | head -3)"
grep -q '{' "${basic[0]}" && fail "the generated program lists bytes that are no keywords"
perl -ne '/^(\d+) / or die; $1 == 10 * $. or die "line $. is $1\n"' "${basic[0]}" || fail "the line numbers"
grep -qE '(PRINT|FOR|GOTO|GOSUB|POKE|REM)' "${basic[0]}" || fail "no keyword in the generated program"
lines=$(wc -l < "${basic[0]}")
grep -q "^04 .* $lines (10-$((lines * 10))) *полный$" report.txt || fail "the generated program's row: $(cat report.txt)"
# korvel-list reads the written image back to the same listing.
"$BUILD_DIR/korvel-list" "${basic[0]%.bas}.lvt" | sed '1,/^$/d' | cmp -s - "${basic[0]}" ||
    fail "korvel-list lists the image otherwise than the .bas"
pass "a generated program lists as written: its numbers, its keywords, no note"

rm -rf raw && "$EXTRACT" --listing raw -o raw side.wav > /dev/null 2>&1 || fail "--listing raw"
cmp -s "$LISTING" raw/side/01-BSTECT.bas || fail "--listing raw is not bstect.list byte for byte"
rm -rf none && "$EXTRACT" --no-listing -o none side.wav > /dev/null 2>&1 || fail "--no-listing"
[[ $(ls none/side | grep -cv '\.lvt$\|^report\.') == 0 ]] || fail "--no-listing wrote $(ls none/side | tr '\n' ' ')"
pass "--listing raw writes the machine's own bytes, --no-listing none"

# An existing listing is never overwritten without --force, and the run says so.
echo old > keep.bas && mkdir -p again/side && cp keep.bas again/side/01-BSTECT.bas
status=0
"$EXTRACT" -o again side.wav > again.txt 2> again.err || status=$?
[[ $status == 4 ]] || fail "an existing listing: exit status $status, not 4"
cmp -s keep.bas again/side/01-BSTECT.bas || fail "the existing listing was overwritten"
grep -q "листинг 01-BSTECT.bas: другой файл .*--force" again.err || fail "no word of the listing kept: $(cat again.err)"
pass "an existing listing is kept and reported"

# Heavy hiss: doubtful bytes; their lines are noted in the listing and named in the report.
"$SIGNAL" "$CORPUS/bstect.lvt" hiss.wav --bits 8 --hiss 0.5 --seed 1 > /dev/null
status=0
"$EXTRACT" -o hiss hiss.wav > hiss.txt 2>&1 || status=$?
[[ $status == 6 ]] || fail "heavy hiss: exit status $status, not 6: $(cat hiss.txt)"
grep -q "^'! .*СОМНИТЕЛЬНЫЙ БАЙТ [0-9]" hiss/hiss/01-BSTECT.bas || fail "heavy hiss: no note in the listing"
first=$(grep -B1 -m1 "^'!" hiss/hiss/01-BSTECT.bas | head -1 | cut -d' ' -f1)
grep -q "отмечено в листинге: [0-9]* ($first[,)]" hiss.txt || fail "heavy hiss: line $first is not named: $(cat hiss.txt)"
grep -v "^'!" hiss/hiss/01-BSTECT.bas | cmp -s - bstect.utf8 || fail "heavy hiss: the program's lines changed"
"$EXTRACT" --list --json hiss.wav > hiss.json || true
perl -MJSON::PP -e 'local $/; my $f = decode_json(<STDIN>)->{recordings}[0]{files}[0];
    @{$f->{marked_lines}} > 0 && $f->{marked_lines}[0] eq $ARGV[0] && $f->{name_text} eq "BSTECT" &&
    $f->{kc} eq "02EBB0" && $f->{lines} == 135 or die' "$first" < hiss.json || fail "heavy hiss: the JSON: $(cat hiss.json)"
pass "lines with doubtful bytes are noted in the listing and named in the report and the JSON"
