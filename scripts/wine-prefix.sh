#!/usr/bin/env bash
# Creates the project-local Wine prefix once; quiet and quick when it exists.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wine-env.sh"
if [[ -f "$WINEPREFIX/system.reg" ]]; then
  exit 0
fi
mkdir -p "$WINEPREFIX"
echo "Creating Wine prefix in $WINEPREFIX ..."
# wineboot needs no display for its own work; its output is noise.
wineboot --init >/dev/null 2>&1 || true
wineserver --wait || true
[[ -f "$WINEPREFIX/system.reg" ]] || { echo "wine-prefix: wineboot failed" >&2; exit 1; }
