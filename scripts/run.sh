#!/usr/bin/env bash
# Builds the Windows programs and starts the tool under Wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows
source scripts/wine-env.sh
scripts/wine-prefix.sh

bin="$root/build/windows/bin"
echo "The launcher is not built yet: starting one load kernel for 1 minute."
echo "It shows no window; it keeps one CPU busy and ends by itself."
if [[ -z "${DISPLAY:-}" ]]; then
  echo "No display found: running it on a virtual one."
  exec scripts/with-display.sh wine "$bin/vorlak1.exe" -1
fi
exec wine "$bin/vorlak1.exe" -1
