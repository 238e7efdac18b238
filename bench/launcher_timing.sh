#!/usr/bin/env bash
# Builds and runs the launcher benchmark under Wine: its CPU use during a run
# and the countdown's drift. Takes about two and a half minutes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target launcher_timing calorix3 vorlak >/dev/null
source scripts/wine-env.sh
scripts/wine-prefix.sh
exec scripts/with-display.sh wine "$root/build/windows/bin/launcher_timing.exe"
