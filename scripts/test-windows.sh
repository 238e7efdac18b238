#!/usr/bin/env bash
# Runs the Windows tests under Wine; expects a display (see with-display.sh),
# the first of the desktops for tests that load CPUs.
#
# A test that drives windows takes a desktop of its own: an X display with a
# Wine prefix that no other test uses meanwhile, so that its mouse, focus,
# the place where windows open, the records of runs in progress and the
# sound device are its own. ctest hands the desktops out as resources, and
# scripts/wine-run points each test at the one it was given. A test that
# loads CPUs takes one of three desktops whose displays and Wine servers
# run at the normal priority, and slots of "load" (see tests/wine/
# resources.cmake); a test that measures CPU shares or times under load
# takes both slots, so that no other kernel runs beside it. Every other
# test takes one of the light desktops, which run, with every test on them
# and all it starts, at a lower priority: beside a test that measures they
# take only what it leaves. The tests at the display scales take turns on a
# display of their own, with a prefix for each scale.
#
#   CALORIX_TEST_DESKTOPS   how many light desktops (default 3)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/wine-env.sh"
source "$root/scripts/virtual-display.sh"
desktops="${CALORIX_TEST_DESKTOPS:-3}"
# For tests that load CPUs: one more than the slots of load, for a test
# that keeps its time without loading beside two that load.
load_desktops=3
scales=(96 120 144 192)
# The priority of the light desktops.
lower=10

"$root/scripts/test-prefixes.sh"

# What scripts/wine-run sets for a test on each desktop.
state="$root/build/windows/desktops"
rm -rf "$state"
mkdir -p "$state"
export CALORIX_DESKTOPS="$state"
describe() {  # describe NAME NICENESS DISPLAY XAUTHORITY PREFIX
  mkdir -p "$state/$1"
  {
    printf 'calorix_niceness=%d\n' "$2"
    printf 'export DISPLAY=%q\n' "$3"
    [[ -n "$4" ]] && printf 'export XAUTHORITY=%q\n' "$4"
    printf 'export WINEPREFIX=%q\n' "$5"
    printf 'export CALORIX_SOUND_CAPTURE=%q\n' "$state/$1/capture.raw"
  } >"$state/$1.env"
}
describe load1 0 "$DISPLAY" "${XAUTHORITY:-}" "$WINEPREFIX"
for ((desktop = 2; desktop <= load_desktops; desktop++)); do
  start_virtual_display display
  describe "load$desktop" 0 "$display" "$virtual_display_auth" "$WINEPREFIX-load$desktop"
done
for ((desktop = 1; desktop <= desktops; desktop++)); do
  start_virtual_display display "$lower"
  describe "$desktop" "$lower" "$display" "$virtual_display_auth" "$WINEPREFIX-desktop$desktop"
done
# The scales' display and Wine servers run at the normal priority, their
# tests at the lower one, but for those that keep their time (see
# resources.cmake): the servers do only what the one test at a time asks.
start_virtual_display display
describe scale "$lower" "$display" "$virtual_display_auth" "$WINEPREFIX"
echo 'calorix_server_niceness=0' >>"$state/scale.env"

{
  printf '{"version": {"major": 1, "minor": 0}, "local": [{\n'
  printf '  "load_desktops": ['
  for ((desktop = 1; desktop <= load_desktops; desktop++)); do
    printf '%s{"id": "load%d", "slots": 1}' "$([[ $desktop -gt 1 ]] && echo ', ')" "$desktop"
  done
  printf '],\n  "desktops": ['
  for ((desktop = 1; desktop <= desktops; desktop++)); do
    printf '%s{"id": "%d", "slots": 1}' "$([[ $desktop -gt 1 ]] && echo ', ')" "$desktop"
  done
  printf '],\n  "load": [{"id": "cpus", "slots": 2}],\n  "calm": [{"id": "cpus", "slots": 2}],\n'
  printf '  "build": [{"id": "release", "slots": 1}]\n}]}\n'
} >"$state/resources.json"

# The wineserver and Wine's own services (started with the first program)
# would inherit the first test's output pipe and keep ctest waiting on it
# until they end; start them here, detached from any test, for every
# prefix, each on the display and at the priority of its desktop. The
# wineserver starts a session of its own, and Linux shares the CPUs out
# between sessions first (autogroups) and by niceness only within one: its
# session's niceness is set where the system has them.
prefixes=()
for env in "$state"/*.env; do
  if [[ "$env" == */scale.env ]]; then
    for dpi in "${scales[@]}"; do prefixes+=("$env:$WINEPREFIX-$dpi"); done
  else
    prefixes+=("$env:")
  fi
done
# set_session_niceness PREFIX NICENESS: of the sessions that the prefix's
# wineserver and Wine's services started for themselves.
set_session_niceness() {
  local pid
  for pid in $(ps -eo pid=,sid= | awk '$1 == $2 { print $1 }'); do
    if grep -qzxF "WINEPREFIX=$1" "/proc/$pid/environ" 2>/dev/null; then
      echo "$2" >"/proc/$pid/autogroup" 2>/dev/null || true
    fi
  done
}
starting=()
for entry in "${prefixes[@]}"; do
  (
    source "${entry%%:*}"
    [[ -n "${entry#*:}" ]] && export WINEPREFIX="${entry#*:}"
    wineserver --kill 2>/dev/null || true
    wineserver --persistent </dev/null >/dev/null 2>&1
    niceness="${calorix_server_niceness:-$calorix_niceness}"
    nice -n "$niceness" wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
    set_session_niceness "$WINEPREFIX" "$niceness"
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
