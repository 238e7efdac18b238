#!/usr/bin/env bash
# Builds what the kernel benchmark needs and runs it; prints the figures.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh stress-ng python3
cmake --preset windows >/dev/null
cmake --build --preset windows --target kernel_loop_rate calorix3 vorlak >/dev/null
cmake -S . -B build/bench-native -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/bench-native --target sieve_rate >/dev/null
source scripts/wine-env.sh
scripts/wine-prefix.sh
exec scripts/with-display.sh python3 bench/kernel_load.py "$@"
