#!/usr/bin/env bash
# Builds and runs the benchmark of the clock the kernels read under Wine:
# against chains timed on the same CPU, what the readings cost the load,
# the launcher's CPU meanwhile. About a minute.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target clock_run calorix3 vorlak >/dev/null
source scripts/wine-env.sh
scripts/wine-prefix.sh
exec scripts/with-display.sh scripts/wine-run build/windows/bin/clock_run.exe
