#!/usr/bin/env bash
# Builds the Windows programs and starts the launcher under Wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows
source scripts/wine-env.sh
scripts/wine-prefix.sh

launcher="$root/build/windows/bin/calorix3.exe"
if [[ -n "${DISPLAY:-}" ]]; then
  exec wine "$launcher"
fi

shot="$root/build/windows/artifacts/run-screenshot.png"
mkdir -p "$(dirname "$shot")"
echo "No display found: running the launcher on a virtual display."
echo "A screenshot will be saved to $shot; stop the launcher with Ctrl+C."
export CALORIX_RUN_SHOT="$shot" CALORIX_LAUNCHER="$launcher"
exec scripts/with-display.sh bash -c '
  wine "$CALORIX_LAUNCHER" & launcher=$!
  sleep 4
  import -window root -crop 420x340+430+342 +repage "$CALORIX_RUN_SHOT" &&
    echo "Screenshot saved: $CALORIX_RUN_SHOT"
  wait $launcher'
