#!/usr/bin/env bash
# Builds and runs the memory kernel's speed benchmark under Wine: on every
# CPU at once, in each vector set, the kernels' bytes checked against a
# plain loop that fills and reads back slices of the same size, and their
# lines checked in a random order against a plain loop that reads and
# writes lines in a random order.
# Usage: bench/memory_rate.sh [seconds] [megabytes a CPU]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh python3
cmake --preset windows >/dev/null
cmake --build --preset windows --target memory_rate >/dev/null
source scripts/wine-env.sh
scripts/wine-prefix.sh
exec scripts/with-display.sh python3 bench/memory_rate.py "$@"
