#!/usr/bin/env bash
# What the real kernel asks of Windows' power management, seen from outside:
# Wine's relay trace, limited to the calls in question, shows each call with
# its arguments and the time it was made.
#   - a refused command line asks for nothing;
#   - a loading kernel opts out of power throttling (SetProcessInformation,
#     class ProcessPowerThrottling, a 12-byte PROCESS_POWER_THROTTLING_STATE)
#     and asks the system to stay awake (ES_CONTINUOUS | ES_SYSTEM_REQUIRED,
#     not the display) before it loads, and clears that (ES_CONTINUOUS alone)
#     when its time is up, 60 s and a check later; it never changes its priority.
# Usage: kernel_power_test.sh <folder of vorlak1.exe>
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../scripts/wine-env.sh"
kernel="$1/vorlak1.exe"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /f \
  /d 'SetThreadExecutionState;SetProcessInformation;SetPriorityClass' >/dev/null 2>&1

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Runs the kernel with a relay trace; prints the traced calls as
# "<seconds> <function> <arguments>".
traced_run() {  # argument, time limit in seconds
  WINEDEBUG=+timestamp,+relay timeout "$2" wine "$kernel" "$1" >/dev/null 2>"$work/trace"
  local status=$?
  [[ $status -eq 124 ]] && fail "kernel $1 still running after $2 s"
  sed -nE 's/^([0-9.]+):[0-9a-f]+:Call [A-Za-z0-9_]+\.([A-Za-z]+)\(([^)]*)\).*/\1 \2 \3/p' \
    "$work/trace"
}

echo "Refused command line -0:"
calls="$(traced_run -0 30)"
echo "${calls:-  (no calls)}"
[[ -z "$calls" ]] || fail "a refused kernel made power requests"

echo "A whole one-minute run, -1:"
calls="$(traced_run -1 80)"
echo "$calls"
throttling="$(grep ' SetProcessInformation ' <<<"$calls")"
states="$(grep ' SetThreadExecutionState ' <<<"$calls")"
[[ "$(wc -l <<<"$throttling")" -eq 1 ]] || fail "expected one SetProcessInformation call"
# Process handle, information class, buffer, size.
read -r _ _ args <<<"$throttling"
IFS=, read -r handle class _ size <<<"$args"
[[ "$handle" == ffffffffffffffff ]] || fail "throttling: not the kernel's own process ($handle)"
[[ "$class" == 00000004 ]] || fail "throttling: class $class is not ProcessPowerThrottling (4)"
[[ "$size" == 0000000c ]] || fail "throttling: size $size is not that of the throttling state (12)"
grep -q ' SetPriorityClass ' <<<"$calls" && fail "the kernel changed its priority class"

[[ "$(wc -l <<<"$states")" -eq 2 ]] || fail "expected one request and one release"
read -r set_at _ set_flags <<<"$(sed -n 1p <<<"$states")"
read -r clear_at _ clear_flags <<<"$(sed -n 2p <<<"$states")"
[[ "$set_flags" == 80000001 ]] || fail "request $set_flags is not ES_CONTINUOUS | ES_SYSTEM_REQUIRED"
[[ "$clear_flags" == 80000000 ]] || fail "release $clear_flags is not ES_CONTINUOUS alone"
throttle_at="${throttling%% *}"
awk -v t="$throttle_at" -v s="$set_at" 'BEGIN { exit !(t <= s) }' ||
  fail "the throttling opt-out came after the load had begun"
# The release comes with the time-out: after the minute, within a 3-second check.
held="$(awk -v a="$set_at" -v b="$clear_at" 'BEGIN { printf "%.1f", b - a }')"
echo "The system was kept awake for $held s"
awk -v h="$held" 'BEGIN { exit !(h >= 59.9 && h <= 63.5) }' ||
  fail "kept awake for $held s, not for the minute's run"

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "All checks passed"
