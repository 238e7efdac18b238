#!/usr/bin/env bash
# Runs the Windows test programs under Wine; expects a display (see with-display.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/wine-env.sh"
# The prefix, and copies of it at 125, 150 and 200 % display scale.
scales=(120 144 192)
"$root/scripts/wine-prefix.sh"
for dpi in "${scales[@]}"; do "$root/scripts/wine-prefix.sh" "$dpi"; done
prefixes=("$WINEPREFIX")
for dpi in "${scales[@]}"; do prefixes+=("$WINEPREFIX-$dpi"); done

# The wineserver and Wine's own services (started with the first program)
# would inherit the first test's output pipe and keep ctest waiting on it
# until they end; start them here, detached from any test, for every prefix.
for prefix in "${prefixes[@]}"; do
  export WINEPREFIX="$prefix"
  wineserver --kill 2>/dev/null || true
  wineserver --persistent </dev/null >/dev/null 2>&1
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
done
export WINEPREFIX="${prefixes[0]}"
stop_servers() {
  for prefix in "${prefixes[@]}"; do WINEPREFIX="$prefix" wineserver --kill 2>/dev/null || true; done
}
trap stop_servers EXIT

cd "$root"
ctest --preset windows --parallel "${CALORIX_TEST_JOBS:-3}" "$@"
