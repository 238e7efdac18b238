#!/usr/bin/env bash
# Builds and runs the benchmark of a run core by core under Wine: the gap
# between the cores, each core's CPU share, the run's end. About two minutes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target core_by_core_run calorix3 vorlak >/dev/null
source scripts/wine-env.sh
scripts/wine-prefix.sh
exec scripts/with-display.sh scripts/wine-run build/windows/bin/core_by_core_run.exe
