#!/usr/bin/env bash
# Builds and runs the benchmark of the memory load under load under Wine:
# the memory kernels' bytes checked alone and beside the vector load, and the
# vector load's GFLOP/s alone and beside them.
# Usage: bench/memory_under_load.sh [seconds] [megabytes a kernel] [memory set] [vector set]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh python3
cmake --preset windows >/dev/null
cmake --build --preset windows --target memory_rate vector_rate >/dev/null
source scripts/wine-env.sh
scripts/wine-prefix.sh
exec scripts/with-display.sh python3 bench/memory_under_load.py "$@"
