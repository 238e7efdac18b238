#!/usr/bin/env bash
# Creates the project-local Wine prefix once; quiet and quick when it exists.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wine-env.sh"
# Bump when the settings below change, so existing prefixes pick them up.
settings_version=2
marker="$WINEPREFIX/.calorix-settings-$settings_version"
[[ -f "$marker" ]] && exit 0

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  mkdir -p "$WINEPREFIX"
  echo "Creating Wine prefix in $WINEPREFIX ..."
  # wineboot needs no display for its own work; its output is noise.
  wineboot --init >/dev/null 2>&1 || true
  # The registry reaches the disk when the wineserver has finished with it.
  wineserver --wait || true
  [[ -f "$WINEPREFIX/system.reg" ]] || { echo "wine-prefix: wineboot failed" >&2; exit 1; }
fi
# Wine draws the window frames itself, so they show also where no window
# manager runs (a virtual display).
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
wineserver --wait || true
touch "$marker"
