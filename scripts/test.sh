#!/usr/bin/env bash
# Installs what is missing, builds both presets and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh

werror=OFF
[[ -n "${CI:-}" ]] && werror=ON
for preset in native windows; do
  cmake --preset "$preset" -DCALORIX_WERROR="$werror" >/dev/null
  cmake --build --preset "$preset"
done

status=0
ctest --preset native --parallel 2 || status=1
scripts/with-display.sh scripts/test-windows.sh || status=1
exit $status
