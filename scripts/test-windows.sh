#!/usr/bin/env bash
# Runs the Windows tests under Wine; expects a display (see with-display.sh),
# the first of the desktops the tests drive windows on.
#
# A test that drives windows takes a desktop of its own: an X display with a
# Wine prefix that no other test uses meanwhile, so that its mouse, focus,
# the place where windows open, the records of runs in progress and the
# sound device are its own. ctest hands the desktops out as resources, and
# scripts/wine-run points each test at the one it was given. A test that
# loads CPUs also takes "load" (see tests/wine/resources.cmake), so that the
# tests that measure CPU shares, clocks or times under load run beside light
# ones only. The tests at other display scales take turns on a display of
# their own, with a prefix for each scale.
#
#   CALORIX_TEST_DESKTOPS   how many desktops (default 3; 1 runs the tests
#                           that drive windows one after another)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/wine-env.sh"
source "$root/scripts/virtual-display.sh"
desktops="${CALORIX_TEST_DESKTOPS:-3}"
scales=(96 120 144 192)

"$root/scripts/test-prefixes.sh"

# What scripts/wine-run sets for a test on each desktop.
state="$root/build/windows/desktops"
rm -rf "$state"
mkdir -p "$state"
export CALORIX_DESKTOPS="$state"
describe() {  # describe NAME DISPLAY XAUTHORITY PREFIX
  mkdir -p "$state/$1"
  {
    printf 'export DISPLAY=%q\n' "$2"
    [[ -n "$3" ]] && printf 'export XAUTHORITY=%q\n' "$3"
    printf 'export WINEPREFIX=%q\n' "$4"
    printf 'export CALORIX_SOUND_CAPTURE=%q\n' "$state/$1/capture.raw"
  } >"$state/$1.env"
}
describe 0 "$DISPLAY" "${XAUTHORITY:-}" "$WINEPREFIX"
for ((desktop = 1; desktop < desktops; desktop++)); do
  start_virtual_display display
  describe "$desktop" "$display" "$virtual_display_auth" "$WINEPREFIX-desktop$desktop"
done
start_virtual_display display
describe scale "$display" "$virtual_display_auth" "$WINEPREFIX"

{
  printf '{"version": {"major": 1, "minor": 0}, "local": [{\n  "desktops": ['
  for ((desktop = 0; desktop < desktops; desktop++)); do
    printf '%s{"id": "%d", "slots": 1}' "$([[ $desktop -gt 0 ]] && echo ', ')" "$desktop"
  done
  printf '],\n  "load": [{"id": "cpus", "slots": 2}]\n}]}\n'
} >"$state/resources.json"

# The wineserver and Wine's own services (started with the first program)
# would inherit the first test's output pipe and keep ctest waiting on it
# until they end; start them here, detached from any test, for every
# prefix, each on the display of its desktop.
prefixes=()
for env in "$state"/*.env; do
  if [[ "$env" == */scale.env ]]; then
    for dpi in "${scales[@]}"; do prefixes+=("$env:$WINEPREFIX-$dpi"); done
  else
    prefixes+=("$env:")
  fi
done
starting=()
for entry in "${prefixes[@]}"; do
  (
    source "${entry%%:*}"
    [[ -n "${entry#*:}" ]] && export WINEPREFIX="${entry#*:}"
    wineserver --kill 2>/dev/null || true
    wineserver --persistent </dev/null >/dev/null 2>&1
    wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
  ) &
  starting+=($!)
done
for pid in "${starting[@]}"; do wait "$pid"; done
stop_servers() {
  for entry in "${prefixes[@]}"; do
    (
      source "${entry%%:*}"
      [[ -n "${entry#*:}" ]] && export WINEPREFIX="${entry#*:}"
      wineserver --kill 2>/dev/null || true
    )
  done
  stop_virtual_displays
}
trap stop_servers EXIT

cd "$root"
ctest --preset windows --resource-spec-file "$state/resources.json" \
  --parallel "${CALORIX_TEST_JOBS:-8}" "$@"
