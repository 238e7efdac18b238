#!/usr/bin/env bash
# Builds and runs the vector kernel's throughput benchmark under Wine: for
# each set this CPU runs, a whole minute on one CPU and on every CPU.
# Usage: bench/vector_rate.sh [set ...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh python3
cmake --preset windows >/dev/null
cmake --build --preset windows --target vector_rate >/dev/null
source scripts/wine-env.sh
scripts/wine-prefix.sh
exec scripts/with-display.sh python3 bench/vector_rate.py "$@"
