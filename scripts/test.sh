#!/usr/bin/env bash
# Installs what is missing, builds both presets and runs every test; ends
# with how long each phase took and the ten slowest tests, so that what a
# change costs the suite shows where it lands.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
results="$root/build/test-results"

phases=()
phase_began=$SECONDS
phase_done() {  # phase_done NAME: the phase since the last one ended
  phases+=("$1=$((SECONDS - phase_began))")
  phase_began=$SECONDS
}
suite_began=$SECONDS

scripts/install-deps.sh
phase_done "installing what is missing"

# The Wine prefixes need no build: they are made meanwhile, at the lowest
# priority, so that the build takes the CPUs first. So is the browser that
# looks at a run's report, needed only by the tests under Wine: fetching it
# waits on the network more than on the CPUs.
mkdir -p build/windows
nice -n 19 scripts/test-prefixes.sh >build/windows/test-prefixes.log 2>&1 &
prefixes=$!
nice -n 19 scripts/install-deps.sh chromium >build/windows/browser-install.log 2>&1 &
browser=$!

werror=OFF
[[ -n "${CI:-}" ]] && werror=ON
for preset in native windows; do
  cmake --preset "$preset" -DCALORIX_WERROR="$werror" >/dev/null
  cmake --build --preset "$preset"
  phase_done "building ($preset)"
done
rm -rf "$results"
mkdir -p "$results"

status=0
ctest --preset native --parallel 2 --output-junit "$results/native.xml" || status=1
phase_done "unit tests (native)"
if ! wait "$prefixes"; then
  cat build/windows/test-prefixes.log
  status=1
fi
if ! wait "$browser"; then
  cat build/windows/browser-install.log
  status=1
fi
scripts/with-display.sh scripts/test-windows.sh --output-junit "$results/windows.xml" || status=1
phase_done "tests under Wine, and the release"

phases+=("the whole suite=$((SECONDS - suite_began))")
python3 - "$results" "${phases[@]}" <<'PYTHON'
import glob, sys
import xml.etree.ElementTree as tree
results, phases = sys.argv[1], sys.argv[2:]
print("\nPhases:")
for phase in phases:
    name, seconds = phase.rsplit("=", 1)
    print(f"  {int(seconds) // 60:3d}:{int(seconds) % 60:02d}  {name}")
tests = []
for file in glob.glob(f"{results}/*.xml"):
    for case in tree.parse(file).getroot().iter("testcase"):
        tests.append((float(case.get("time", "0")), case.get("name")))
print("The ten slowest tests:")
for seconds, name in sorted(tests, reverse=True)[:10]:
    print(f"  {seconds:7.1f} s  {name}")
PYTHON
exit $status
