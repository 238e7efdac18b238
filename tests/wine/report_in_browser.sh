#!/usr/bin/env bash
# The report of a real run core by core, as a browser shows it: the page the
# core-by-core minute under Wine wrote (and copied to the artifacts with its
# log's lines, its result and the history) opened in headless Chromium. What
# the browser reads from the page holds the verdict, and each core's row with
# the clock its log line has; its screenshot is not blank and has the clock
# picture where the page puts it, drawn in the first core's colour. The
# history holds the run under its note, its two cores green and titled with
# their state, every other core grey. The result holds to its schema. The
# screenshot is kept as artifacts/report.png (the README's picture of a
# report).
set -euo pipefail
artifacts="$(cd "$1" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
page="$artifacts/report-core-by-core.html"
log="$artifacts/report-core-by-core.log"
history="$artifacts/history.html"
result="$artifacts/result-core-by-core.json"
[[ -s "$page" && -s "$log" && -s "$history" && -s "$result" ]] ||
  { echo "no report, history or result of the core-by-core minute in $artifacts"; exit 1; }
python3 "$source_dir/scripts/check-results.py" "$source_dir/docs/result.schema.json" "$result"
source "$(dirname "$0")/browser.sh"

# The page as the browser reads it.
run_browser --dump-dom "file://$page" >"$work/dom.html"
# Where the page puts the clock picture: measured by a copy of the page with
# a script of the test's own (the page itself has none), which writes the
# picture's box into the DOM the browser then dumps.
measured="$work/measured.html"
sed 's|</body>|<script>const r = document.querySelector("#takt svg").getBoundingClientRect(); document.body.dataset.box = [r.left, r.top + scrollY, r.width, r.height].map(Math.round).join(",");</script></body>|' \
  "$page" >"$measured"
run_browser --dump-dom "file://$measured" >"$work/measured-dom.html"
run_browser --screenshot="$work/report.png" "file://$page" >/dev/null
run_browser --dump-dom "file://$history" >"$work/history-dom.html"
if [[ ! -s "$work/dom.html" || ! -s "$work/measured-dom.html" || ! -s "$work/report.png" ||
      ! -s "$work/history-dom.html" ]]; then
  echo "the browser showed nothing:"
  grep -v dbus "$work/browser.log" | tail -20
  exit 1
fi
cp "$work/report.png" "$artifacts/report.png"

python3 - "$work/dom.html" "$work/measured-dom.html" "$log" "$work/report.png" \
  "$work/history-dom.html" <<'PYTHON'
import re, subprocess, sys
from html.parser import HTMLParser

dom_file, measured_file, log_file, shot, history_file = sys.argv[1:]
failures = []

class Rows(HTMLParser):
    """The text of each cell of the rows of class "kern", and the verdict."""
    def __init__(self):
        super().__init__()
        self.rows, self.verdict, self.cell, self.in_verdict = [], None, None, False
    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "tr" and attrs.get("class") == "kern":
            self.rows.append([])
        elif tag == "td" and self.rows is not None and self.rows and self.cell is None:
            self.cell = ""
        if attrs.get("id") == "ergebnis":
            self.in_verdict, self.verdict = True, ""
    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            self.rows[-1].append(self.cell.strip())
            self.cell = None
        if tag == "span":
            self.in_verdict = False
        if tag == "table":
            self.cell = None
    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data
        if self.in_verdict:
            self.verdict += data

dom = open(dom_file, encoding="utf-8").read()
parsed = Rows()
parsed.feed(dom)
if parsed.verdict != "Beendet":
    failures.append(f"verdict {parsed.verdict!r}, not 'Beendet'")

lines = [line for line in open(log_file, encoding="utf-8").read().splitlines() if line]
cores = [line for line in lines if re.search(r";Kern \d+ \(CPU", line)]
if len(cores) != 2:
    failures.append(f"{len(cores)} core lines in the log, not 2")
rows = {row[0]: row for row in parsed.rows if row}
for line in cores:
    core, cpus, state, median, lowest = re.search(
        r";Kern (\d+) \(CPU ([\d, ]+)\);(\w+);Takt (\d,\d\d GHz) \(Median\), niedrigster (\d,\d\d GHz)",
        line).groups()
    row = rows.get(core)
    if row is None:
        failures.append(f"no row for core {core}")
        continue
    # Kern, CPUs, unter Last, Ergebnis, Takt (Median), niedrigster, ...
    shown = row[:6]
    wanted = [core, cpus, "01:00", state, median, lowest]
    if shown != wanted:
        failures.append(f"core {core}: the browser reads {shown}, the log has {wanted}")

box = re.search(r'data-box="(\d+),(\d+),(\d+),(\d+)"', open(measured_file, encoding="utf-8").read())
if not box:
    failures.append("the clock picture is not on the page")
else:
    left, top, width, height = map(int, box.groups())
    if width < 200 or height < 100:
        failures.append(f"the clock picture has no room on the page: {width}x{height}")
    def colours(geometry):
        """How many pixels of each colour a part of the screenshot has."""
        out = subprocess.run(["convert", shot, "-crop", geometry, "+repage", "-format", "%c",
                              "histogram:info:-"], capture_output=True, text=True, check=True)
        return {colour.upper(): int(count)
                for count, colour in re.findall(r"(\d+):[^#]*(#[0-9A-Fa-f]{6})", out.stdout)}
    whole = colours("100%x100%+0+0")
    if len(whole) < 8:
        failures.append(f"the screenshot is nearly blank: {len(whole)} colours")
    inside = colours(f"{width}x{height}+{left}+{top}")
    first_core = inside.get("#1F5FBF", 0)
    if first_core < 50:
        failures.append(f"the clock picture at {left},{top} ({width}x{height}) has {first_core} "
                        "pixels of the first core's line")
    # Above the picture, as wide and as high, the page's texts: none of the line.
    above = colours(f"{width}x{min(height, top)}+{left}+{max(0, top - height)}")
    if above.get("#1F5FBF", 0) >= first_core:
        failures.append("the first core's line is not where the page puts the picture")

class History(HTMLParser):
    """Each run's row of the history: its cells' texts, classes and titles."""
    def __init__(self):
        super().__init__()
        self.rows, self.cell = [], None
    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "tr" and attrs.get("class") == "lauf":
            self.rows.append([])
        elif tag == "td" and self.rows:
            self.cell = {"text": "", "class": attrs.get("class", ""), "title": attrs.get("title")}
    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            self.cell["text"] = self.cell["text"].strip()
            self.rows[-1].append(self.cell)
            self.cell = None
    def handle_data(self, data):
        if self.cell is not None:
            self.cell["text"] += data

history = History()
history.feed(open(history_file, encoding="utf-8").read())
ours = [row for row in history.rows if len(row) > 4 and row[1]["text"] == "Browser <Kern> & Co"]
# The newest first: where the prefix kept earlier suites' runs, this one's.
if not ours:
    failures.append("no row of the run under its note in the history")
else:
    row = ours[0]
    if row[3]["text"] != "Beendet" or row[3]["class"] != "ok":
        failures.append(f"the history's verdict {row[3]}, not Beendet in green")
    tested = {re.search(r";Kern (\d+) \(CPU", line).group(1) for line in cores}
    for index, cell in enumerate(row[4:]):
        core = str(index)
        if core in tested:
            wanted = ("kern gut", f"Kern {core}: Beendet")
        else:
            wanted = ("kern nicht", "nicht geprüft")
        if (cell["class"], cell["title"]) != wanted:
            failures.append(f"core {core}'s cell in the history: {cell}, not {wanted}")
    if len(row) - 4 < len(tested):
        failures.append(f"the history has {len(row) - 4} cores' cells")

for failure in failures:
    print("FAIL:", failure)
print("the browser shows the report" if not failures else "")
sys.exit(1 if failures else 0)
PYTHON
