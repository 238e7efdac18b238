#!/usr/bin/env bash
# Runs the Windows test programs under Wine; expects a display (see with-display.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/wine-env.sh"
"$root/scripts/wine-prefix.sh"

# The wineserver and Wine's own services (started with the first program)
# would inherit the first test's output pipe and keep ctest waiting on it
# until they end; start them here, detached from any test.
wineserver --kill 2>/dev/null || true
wineserver --persistent </dev/null >/dev/null 2>&1
wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
trap 'wineserver --kill 2>/dev/null || true' EXIT

cd "$root"
ctest --preset windows --parallel "${CALORIX_TEST_JOBS:-3}" "$@"
