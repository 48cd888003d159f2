#!/usr/bin/env bash
# korvel-extract --html: the page of a recording's report, rendered by a real browser with no
# network. One card per file, a plot at every doubtful byte and framing error (up to the page's
# share), every link with its target, nothing fetched, the screenshot not blank; and the same
# for a stereo side, a recording with no file and one whose name needs escaping.
source "$2/tests/e2e/programs_lib.sh"
source "$2/tests/e2e/browser_lib.sh"
need_corpus aerocobr.lvt bstect.lvt
need_browser
CHECK=$SOURCE_DIR/tests/e2e/support/check_html_page.py

make_lvt own.lvt D0 OWN01 4000 43FF 4000
tapes=("$CORPUS/aerocobr.lvt" "$CORPUS/bstect.lvt" own.lvt)

# page NAME SIGNAL_OPTIONS...: renders a side, extracts it with --html, and checks the page.
page() {
    local name=$1
    shift
    "$SIGNAL" "${tapes[@]}" "$name" "$@" >/dev/null 2>signal.err || fail "korvel-signal $*: $(cat signal.err)"
    rm -rf out
    "$EXTRACT" --html --json -o out "$name" >report.json 2>err.txt || true
    python3 -m json.tool report.json >/dev/null || fail "$name: the JSON report is not valid"
    local html
    html=$(find out -name report.html | head -1)
    [[ -n $html ]] || fail "$name: no report.html ($(find out | tr '\n' ' '))"
    render_page "$html" dom.html shot.png
    python3 "$CHECK" dom.html report.json shot.png >check.txt || fail "$name $*: $(cat check.txt)"
}

page hiss.wav --hiss 0.45 --seed 3 --bits 16
grep -q ' [1-9][0-9]* plots' check.txt || fail "the hissy side plotted no trouble spot: $(cat check.txt)"
pass "a hissy side: $(tail -1 check.txt)"

page stereo.wav --stereo noise --hiss 0.4 --seed 5 --bits 16
pass "a stereo side: $(tail -1 check.txt)"

page clean.flac --format flac --bits 16
grep -q '^3 cards, 0 plots' check.txt || fail "a clean side: $(cat check.txt)"
pass "a clean side: three cards and no plot"

# A recording that holds no tape file still gets its page, and a name with markup and control
# bytes reaches it escaped.
sox -n -r 44100 -b 16 -c 1 '<b>quiet&x.wav' synth 2 whitenoise vol 0.01 2>/dev/null || fail "sox"
rm -rf out
"$EXTRACT" --html --json -o out '<b>quiet&x.wav' >report.json 2>/dev/null || true
html=$(find out -name report.html | head -1)
[[ -n $html ]] || fail "no page for a recording without files"
grep -q '&lt;b&gt;quiet&amp;x.wav' "$html" || fail "the recording's name is not escaped on its page"
render_page "$html" dom.html shot.png
python3 "$CHECK" dom.html report.json shot.png >check.txt || fail "an empty recording: $(cat check.txt)"
pass "a recording without files, its name escaped"

# --list writes nothing, the page included.
rm -rf out
"$EXTRACT" --html --list -o out hiss.wav >/dev/null 2>&1 || true
[[ ! -e out ]] || fail "--list --html wrote $(find out | tr '\n' ' ')"
pass "--list writes no page"

# --merge --html: the page of the merged program beside it names both copies, each a link to
# its card on the recording's page, and maps which copy gave each byte.
make_lvt twice.lvt D0 OWN01 4000 45FF 4000
"$SIGNAL" twice.lvt twice.lvt twice.wav --bits 8 --pilot1 1500 --pilot2 800 --file-gap 1 \
    --timing machine --hiss 0.47 --seed 11 >/dev/null 2>signal.err || fail "korvel-signal: $(cat signal.err)"
rm -rf out
"$EXTRACT" --merge --html --json -o out twice.wav >report.json 2>err.txt || fail "--merge --html: $(cat err.txt)"
merged=out/twice/merged/report.html
[[ -f $merged ]] || fail "no page of the merged program ($(find out | tr '\n' ' '))"
cmp -s twice.lvt out/twice/merged/01-OWN01.lvt || fail "the merged file differs"
render_page "$merged" dom.html shot.png
python3 - dom.html "$merged" <<'PY' || fail "the merged program's page"
import html.parser, os, re, sys
dom = open(sys.argv[1], encoding="utf-8").read()
here = os.path.dirname(sys.argv[2])
class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(); self.cards = 0; self.copies = []; self.runs = []; self.in_copy = False
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "section" and "merged" in a.get("class", ""): self.cards += 1
        if tag == "li" and "data-copy" in a: self.copies.append(None)
        if tag == "a" and self.copies and self.copies[-1] is None: self.copies[-1] = a["href"]
        if tag == "rect" and "data-copy" in a: self.runs.append(int(a["data-copy"]))
page = Page(); page.feed(dom)
assert page.cards == 1, f"{page.cards} cards"
assert len(page.copies) == 2 and all(page.copies), f"copies and their links: {page.copies}"
for link in page.copies:
    target, anchor = link.split("#")
    text = open(os.path.join(here, target), encoding="utf-8").read()
    assert f'id="{anchor}"' in text, f"{link} has no target"
assert set(page.runs) == {1, 2}, f"the bytes came from copies {set(page.runs)}"
PY
pass "the merged program's page: both copies linked, the bytes each gave mapped"

# A dropout laid by hand inside a body (the level down to a tenth for 20 ms at 15.0 s): the
# page plots the bytes it damaged there, and nowhere else.
"$SIGNAL" twice.lvt clean.wav --bits 16 >/dev/null 2>signal.err || fail "korvel-signal: $(cat signal.err)"
python3 - clean.wav dropout.wav <<'PY' || fail "could not lay the dropout"
import struct, sys, wave
w = wave.open(sys.argv[1]); rate = w.getframerate(); data = bytearray(w.readframes(w.getnframes())); w.close()
for i in range(int(rate * 15.0), int(rate * 15.02)):
    struct.pack_into('<h', data, 2 * i, int(struct.unpack_from('<h', data, 2 * i)[0] * 0.1))
o = wave.open(sys.argv[2], 'wb'); o.setnchannels(1); o.setsampwidth(2); o.setframerate(rate)
o.writeframes(bytes(data)); o.close()
PY
rm -rf out
"$EXTRACT" --html --json -o out dropout.wav >report.json 2>err.txt || true
render_page out/dropout/report.html dom.html shot.png
python3 "$CHECK" dom.html report.json shot.png >check.txt || fail "the dropout's page: $(cat check.txt)"
python3 - dom.html <<'PY' || fail "the dropout's plots are not where it is: $(cat check.txt)"
import re, sys
rate, start, end = 44100, int(44100 * 15.0), int(44100 * 15.02)
byte = 44 * 15  # a byte at castool's speed, in samples
samples = [int(s) for s in re.findall(r'<figure class="spot"[^>]*data-sample="(\d+)"', open(sys.argv[1], encoding="utf-8").read())]
assert samples, "no plot at all"
assert any(s < end and s + byte > start for s in samples), f"no plot over the dropout: {samples}"
assert all(start - 2 * byte < s < end + byte for s in samples), f"plots away from the dropout: {samples}"
PY
pass "a dropout laid by hand: plotted where it is ($(tail -1 check.txt))"
