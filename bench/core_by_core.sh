#!/usr/bin/env bash
# Builds and runs the benchmarks of a run core by core under Wine: the gap
# between the cores, each core's CPU share, the run's end; then a turn with
# the load around it: the core under test's share, the neighbours' bursts,
# the launcher's CPU. About three minutes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target core_by_core_run around_run calorix3 vorlak >/dev/null
source scripts/wine-env.sh
scripts/wine-prefix.sh
scripts/with-display.sh scripts/wine-run build/windows/bin/core_by_core_run.exe
exec scripts/with-display.sh scripts/wine-run build/windows/bin/around_run.exe
