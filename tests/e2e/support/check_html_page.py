#!/usr/bin/env python3
"""Checks a report page as a browser rendered it against the JSON report of the same run.

usage: check_html_page.py DOM.html REPORT.json SCREENSHOT.png [RECORDING_INDEX]

DOM.html is the page's DOM after its scripts ran (chromium --dump-dom). It checks that there is
one card per file, that every trouble-spot plot sits at a doubtful or framing-error offset of its
file and that each file plots as many as it has (up to the page's share), that every link inside
the page has its target, that the page's own script ran, that nothing outside the page is named,
and that the screenshot is not blank. Prints one line per failure and exits 1 on any.
"""
import html.parser
import json
import struct
import sys
import zlib

SPOTS_PER_FILE = 16
SPOTS_PER_PAGE = 200


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.cards = []          # (index, [offsets of its spots])
        self.ids = set()
        self.links = []
        self.external = []
        self.body_spots = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            self.ids.add(a["id"])
        if tag == "body":
            self.body_spots = a.get("data-spots")
        if tag == "section" and "card" in a.get("class", "").split():
            self.cards.append((int(a["data-index"]), []))
        if tag == "figure" and a.get("class") == "spot":
            self.cards[-1][1].append(int(a["data-offset"]))
        for name in ("href", "src", "action"):
            value = a.get(name)
            if value is None:
                continue
            if value.startswith("#"):
                self.links.append(value[1:])
            else:
                self.external.append(value)


def png_colours(path):
    """The number of distinct colours in an 8-bit RGB or RGBA PNG (as chromium writes them)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG format"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    colours = set()
    for row in range(height):
        kind = raw[row * (stride + 1)]
        line = bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        if row % 7 == 0:
            for x in range(0, stride, channels * 3):
                colours.add(bytes(line[x:x + 3]))
        previous = line
    return len(colours)


def main():
    dom_path, json_path, shot_path = sys.argv[1:4]
    recording = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    report = json.load(open(json_path))["recordings"][recording]
    page = Page()
    page.feed(open(dom_path, encoding="utf-8").read())
    failures = []
    files = report["files"]
    if len(page.cards) != len(files):
        failures.append(f"{len(page.cards)} cards for {len(files)} files")
    budget = SPOTS_PER_PAGE
    total = 0
    for (index, offsets), file in zip(page.cards, files):
        trouble = set(file["doubtful"]) | set(file["framing_errors"])
        stray = [o for o in offsets if o not in trouble]
        if stray:
            failures.append(f"file {index}: plots at {stray}, which are neither doubtful nor framing errors")
        expected = min(len(trouble), SPOTS_PER_FILE, budget)
        budget -= len(offsets)
        total += len(offsets)
        if len(offsets) != expected:
            failures.append(f"file {index}: {len(offsets)} plots for {len(trouble)} trouble spots (expected {expected})")
    missing = [link for link in page.links if link not in page.ids]
    if missing:
        failures.append(f"links without a target: {missing[:5]}")
    if page.body_spots != str(total):
        failures.append(f"the page's script did not run (data-spots={page.body_spots!r}, {total} plots)")
    if page.external:
        failures.append(f"the page names outside resources: {page.external[:5]}")
    colours = png_colours(shot_path)
    if colours < 8:
        failures.append(f"the screenshot is blank ({colours} colours)")
    for failure in failures:
        print(failure)
    print(f"{len(page.cards)} cards, {total} plots, {colours} colours in the screenshot")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
