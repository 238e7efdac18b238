#!/usr/bin/env bash
# The report of a memory run whose kernels counted wrong words (bits turned
# from outside by the memory minute under Wine, its page copied to the
# artifacts) as headless Chromium reads it: the count and its split, a bar
# for bits 17 and 40 among the 64 with its count as its title, the byte
# lanes named with their counts, and a row for each of the first words.
set -euo pipefail
artifacts="$(cd "$1" && pwd)"
page="$artifacts/report-memory-errors.html"
[[ -s "$page" ]] || { echo "no report of the memory run's wrong words in $artifacts"; exit 1; }
source "$(dirname "$0")/browser.sh"

run_browser --dump-dom "file://$page" >"$work/dom.html"
[[ -s "$work/dom.html" ]] || { echo "the browser showed nothing:"; tail -20 "$work/browser.log"; exit 1; }

python3 - "$work/dom.html" <<'PYTHON'
import re, sys
from html.parser import HTMLParser

class WrongWords(HTMLParser):
    """The section of the wrong words: its count, its bars, lanes and rows."""
    def __init__(self):
        super().__init__()
        self.inside = 0
        self.count = None
        self.bars = {}
        self.lanes = []
        self.rows = []
        self.text = None
        self.where = None
    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "section" and attrs.get("id") == "falsche-woerter":
            self.inside = 1
        if not self.inside:
            return
        if tag == "p" and attrs.get("id") == "anzahl":
            self.where, self.text = "count", ""
        elif tag == "rect" and attrs.get("class") == "bit":
            self.bars[int(attrs["data-bit"])] = int(attrs["data-anzahl"])
            self.where, self.text = "title", ""
        elif tag == "text" and attrs.get("class") == "spur":
            self.where, self.text = "lane", ""
        elif tag == "tr" and attrs.get("class") == "wort":
            self.rows.append([])
        elif tag == "td" and self.rows:
            self.where, self.text = "cell", ""
    def handle_endtag(self, tag):
        if tag == "section" and self.inside:
            self.inside = 0
        if self.text is None:
            return
        if self.where == "count" and tag == "p":
            self.count = self.text
        elif self.where == "lane" and tag == "text":
            self.lanes.append(self.text)
        elif self.where == "cell" and tag == "td":
            self.rows[-1].append(self.text)
        elif self.where == "title" and tag == "title":
            pass
        else:
            return
        self.text = None
    def handle_data(self, data):
        if self.text is not None:
            self.text += data

found = WrongWords()
found.feed(open(sys.argv[1], encoding="utf-8").read())
failures = []
match = re.match(r"(\d+) falsche Wörter: (\d+) erneut gelesen richtig \(falsch gelesen\), "
                 r"(\d+) falsch gespeichert\.", found.count or "")
if not match:
    failures.append(f"the count reads {found.count!r}")
else:
    words, right, stored = map(int, match.groups())
    if right + stored != words:
        failures.append(f"{right} read right again and {stored} stored wrong of {words}")
    if len(found.rows) != min(16, words):
        failures.append(f"{len(found.rows)} rows of first words of {words}")
for bit in (17, 40):
    if found.bars.get(bit, 0) < 1:
        failures.append(f"no bar for bit {bit}: {found.bars}")
lanes = {int(m.group(1)): int(m.group(2))
         for m in (re.match(r"Spur (\d): (\d+)", lane) for lane in found.lanes) if m}
if sorted(lanes) != list(range(8)):
    failures.append(f"the lanes read {found.lanes}")
elif lanes[2] < 1 or lanes[5] < 1:
    failures.append(f"lanes 2 and 5 (bits 17 and 40) count {lanes[2]} and {lanes[5]}")
for row in found.rows:
    if len(row) != 8 or not re.fullmatch(r"0x[0-9A-F]{16}", row[3]):
        failures.append(f"a first word's row reads {row}")
        break
for failure in failures:
    print("FAIL:", failure)
print("the browser shows the wrong words" if not failures else "")
sys.exit(1 if failures else 0)
PYTHON
