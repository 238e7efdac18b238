#!/usr/bin/env bash
# Builds and runs the benchmark of a run on every CPU under Wine, beside
# stress-ng --cpu 0. Takes about three minutes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh stress-ng python3
cmake --preset windows >/dev/null
cmake --build --preset windows --target every_cpu_run bare_program bare_window calorix3 vorlak >/dev/null
source scripts/wine-env.sh
scripts/wine-prefix.sh
exec scripts/with-display.sh python3 bench/every_cpu.py "$@"
