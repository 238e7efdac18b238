#!/usr/bin/env bash
# Makes the Wine prefixes the tests use, side by side, and nothing where
# they exist: the first desktop's, a copy for each other desktop and one
# for each display scale (see scripts/test-windows.sh). They need no build:
# scripts/test.sh makes them while it builds.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wine-env.sh"
desktops="${CALORIX_TEST_DESKTOPS:-3}"
copies=(load2 load3)
for ((desktop = 1; desktop <= desktops; desktop++)); do copies+=("desktop$desktop"); done
copies+=(96 120 144 192)

"$here/wine-prefix.sh"
pids=()
for copy in "${copies[@]}"; do
  "$here/wine-prefix.sh" "$copy" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
