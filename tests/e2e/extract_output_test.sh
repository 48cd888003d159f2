#!/usr/bin/env bash
# What korvel-extract leaves in -o DIR and prints, whatever stands in its way: one folder per
# recording with its files and reports, a run again on the same side, a changed file, a link,
# a pipe or a file-size limit at a target name, a report that cannot be written, names with
# control bytes in the table and the JSON, flags given a value, and many recordings under a
# low open-file limit.
source "$2/tests/e2e/programs_lib.sh"

extract() {
    status=0
    "$EXTRACT" "$@" > out.txt 2> err.txt || status=$?
}
expect_status() { [[ $status == "$1" ]] || fail "$2: exit status $status, not $1 (stderr: $(cat err.txt))"; }
no_temporaries() {
    local left
    left=$(find "$1" -name '.*partial*')
    [[ -z $left ]] || fail "$2: a temporary was left: $left"
}

make_lvt one.lvt D0 ONE 4000 40FF 4000
make_lvt two.lvt D0 TWO 5000 5FFF 5000
"$SIGNAL" one.lvt two.lvt side.wav --bits 16 >/dev/null

# One layout: a recording always gets its own folder with its files and its reports.
extract -o box side.wav
expect_status 0 "one recording"
[[ $(ls box) == side ]] || fail "one recording: DIR holds $(ls box)"
[[ $(ls box/side | tr '\n' ' ') == "01-ONE.lvt 02-TWO.lvt report.json report.txt " ]] ||
    fail "one recording's folder: $(ls box/side)"
cmp -s one.lvt box/side/01-ONE.lvt && cmp -s two.lvt box/side/02-TWO.lvt || fail "the files differ"
cmp -s out.txt box/side/report.txt || fail "report.txt is not the report printed"
python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["recordings"]
assert len(r) == 1 and r[0]["recording"] == "side.wav", r
assert [f["file"] for f in r[0]["files"]] == ["01-ONE.lvt", "02-TWO.lvt"], r[0]["files"]
' box/side/report.json || fail "report.json: $(cat box/side/report.json)"
mkdir -p a b
cp side.wav a/side.wav
"$SIGNAL" two.lvt b/side.wav --bits 16 >/dev/null
cp side.wav next.wav
extract -o box a/side.wav b/side.wav next.wav
expect_status 0 "several recordings, one of them the side again"
[[ $(ls box | tr '\n' ' ') == "next side side-2 " ]] || fail "several recordings: $(ls box)"
cmp -s two.lvt box/side-2/01-TWO.lvt || fail "the second 'side' is not in side-2"
grep -q "^01 .*без изменений" out.txt || fail "a file with the same bytes is not reported unchanged: $(cat out.txt)"
no_temporaries box "the layout"
status=0
"$EXTRACT" -o box - < side.wav > out.txt 2> err.txt || status=$?
expect_status 0 "standard input"
cmp -s one.lvt box/stdin/01-ONE.lvt || fail "standard input's files are not in stdin/: $(ls box)"
pass "each recording in a folder of its own, one or many, with report.txt and report.json"

# A run again on an unchanged side is no error and rewrites nothing.
inode=$(stat -c %i box/side/01-ONE.lvt)
extract -o box side.wav
expect_status 0 "a run again"
[[ $(stat -c %i box/side/01-ONE.lvt) == "$inode" ]] || fail "an unchanged file was rewritten"
[[ $(grep -c "без изменений" out.txt) == 2 ]] || fail "a run again: $(cat out.txt)"
# A different file is kept and the new one refused, naming --force; --force replaces it.
echo changed > box/side/02-TWO.lvt
extract -o box side.wav
expect_status 4 "a changed file"
[[ $(cat box/side/02-TWO.lvt) == changed ]] || fail "a changed file was overwritten"
grep -q "02-TWO.lvt: .*--force" err.txt || fail "the refusal does not name --force: $(cat err.txt)"
extract -o box --force side.wav
expect_status 0 "--force over a changed file"
cmp -s two.lvt box/side/02-TWO.lvt || fail "--force did not replace the changed file"
no_temporaries box "a run again"
pass "a run again is no error; a changed file is kept unless --force"

# A link planted at a target name is never followed: refused, then replaced itself by --force.
rm -rf box && mkdir -p box/side && echo precious > victim.txt
ln -s "$WORK/victim.txt" box/side/01-ONE.lvt
extract -o box side.wav
expect_status 4 "a link at the target"
[[ $(cat victim.txt) == precious && -L box/side/01-ONE.lvt ]] || fail "the link was followed or removed"
extract -o box --force side.wav
expect_status 0 "--force over a link"
[[ $(cat victim.txt) == precious ]] || fail "--force wrote through the link"
[[ ! -L box/side/01-ONE.lvt ]] && cmp -s one.lvt box/side/01-ONE.lvt || fail "--force did not replace the link"
# A pipe at a target name is refused at once, --force or not, and left as it is.
rm -rf box && mkdir -p box/side && mkfifo box/side/02-TWO.lvt
for force in "" --force; do
    status=0
    # shellcheck disable=SC2086
    timeout 20 "$EXTRACT" -o box $force side.wav > out.txt 2> err.txt || status=$?
    expect_status 4 "a pipe at the target ${force}"
    [[ -p box/side/02-TWO.lvt ]] || fail "the pipe at the target was replaced ${force}"
    grep -q "02-TWO.lvt: " err.txt || fail "the pipe is not named: $(cat err.txt)"
done
no_temporaries box "a link or a pipe"
pass "a link at a target is never followed; a pipe there is refused without hanging"

# A file-size limit: the file past it is not left cut under its name, the one before it is
# whole, exit 4 with the message.
rm -rf box
status=0
(ulimit -f 4 && exec "$EXTRACT" -o box side.wav) > out.txt 2> err.txt || status=$?
expect_status 4 "ulimit -f 4"
cmp -s one.lvt box/side/01-ONE.lvt || fail "ulimit -f: the small file is not whole"
[[ ! -e box/side/02-TWO.lvt ]] || fail "ulimit -f: $(stat -c %s box/side/02-TWO.lvt) bytes under the final name"
grep -q "02-TWO.lvt: .*размера" err.txt || fail "ulimit -f: the message: $(cat err.txt)"
no_temporaries box "ulimit -f"
pass "past a file-size limit: no cut file under a final name, exit 4"

# A report that cannot be written is an error of its own, even under --list.
status=0
"$EXTRACT" --list side.wav > /dev/full 2> err.txt || status=$?
expect_status 7 "--list >/dev/full"
status=0
"$EXTRACT" --list --json side.wav >&- 2> err.txt || status=$?
expect_status 7 "standard output closed"
status=0
"$EXTRACT" --help > /dev/full 2> err.txt || status=$?
expect_status 7 "--help >/dev/full"
pass "a report lost gives exit 7"

# Names with control bytes, a backslash and broken UTF-8: valid JSON holding no control
# character, the recording's name escaped once, its folder a clean name.
name=$'new\nline\e[31m\x7fback\\slash\xff.wav'
cp side.wav "$name"
make_lvt esc.lvt D0 $'\e[31mX' 4000 400F 4000
"$SIGNAL" esc.lvt one.lvt odd.wav --bits 16 >/dev/null
rm -rf box && extract --json -o box "$name" odd.wav
expect_status 0 "odd names, --json"
python3 - out.txt box <<'PY' || fail "the JSON of odd names: $(cat out.txt)"
import json, os, sys
text = open(sys.argv[1], "rb").read()
assert not any(b < 0x20 and b != 0x0A or b == 0x7F for b in text), "a raw control byte"
assert b"\xc2\x9b" not in text, "a raw C1 control"
r = json.loads(text.decode("utf-8"))["recordings"]
assert r[0]["recording"] == "new\nline\x1b[31m\x7fback\\slash\ufffd.wav", repr(r[0]["recording"])
folder = os.path.dirname(r[0]["files"][0]["file"])
assert os.path.basename(folder) == "new_line__31m_back_slash_", folder
assert os.path.isdir(folder), folder
assert r[1]["files"][0]["name"] == "\\x1B[31mX", r[1]["files"][0]["name"]
for rec in r:
    for f in rec["files"]:
        assert os.path.isfile(f["file"]), f["file"]
        # Positions are rounded to the nearest tenth of a second, not cut.
        tenths = round(f["sample"] * 10 / rec["rate"])
        assert f["position"] == "%02d:%02d.%d" % (tenths // 600, tenths // 10 % 60, tenths % 10), f
PY
for file in box/*/report.json; do python3 -m json.tool "$file" > /dev/null || fail "$file is not JSON"; done
# The table: each column in line whatever a name escapes to.
extract --list odd.wav
expect_status 0 "the table of an escaped name"
python3 - out.txt <<'PY' || fail "the table's columns: $(cat out.txt)"
import sys
rows = [l for l in open(sys.argv[1], encoding="utf-8").read().splitlines()[1:]]
head, one, two = rows
assert one.startswith("01 ") and two.startswith("02 ")
at = head.index(" Т ") + 1
assert one[at] == "B" and two[at] == "B", (at, one, two)
PY
pass "odd names: valid JSON without control bytes, clean folders, a table in line, rounded positions"

# A flag takes no value: --force=no neither forces nor runs.
rm -rf box && mkdir -p box/side && echo mine > box/side/01-ONE.lvt
for flag in --force=no --inverse=no --list=yes; do
    extract -o box "$flag" side.wav
    expect_status 2 "$flag"
    grep -q -- "${flag%%=*} не принимает значения" err.txt || fail "$flag: $(cat err.txt)"
done
[[ $(cat box/side/01-ONE.lvt) == mine ]] || fail "--force=no overwrote a file"
pass "flags refuse a value"

# Two hundred recordings under ulimit -n 16: the jobs fit the limit, none fails.
make_lvt tiny.lvt D0 TINY 4000 400F 4000
"$SIGNAL" tiny.lvt tiny.wav --bits 8 >/dev/null
mkdir many
for i in $(seq 1 200); do ln tiny.wav "many/r$i.wav"; done
status=0
(ulimit -n 16 && exec "$EXTRACT" -o many-out many/*.wav) > out.txt 2> err.txt || status=$?
expect_status 0 "200 recordings under ulimit -n 16"
[[ $(ls many-out/*/01-TINY.lvt | wc -l) == 200 ]] || fail "under ulimit -n 16: $(ls many-out/*/01-TINY.lvt | wc -l) files"
[[ ! -s err.txt ]] || fail "under ulimit -n 16: $(head -3 err.txt)"
pass "200 recordings under ulimit -n 16, all read"
