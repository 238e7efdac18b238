#!/usr/bin/env bash
# Creates the project-local Wine prefix once; quiet and quick when it exists.
#   wine-prefix.sh        the prefix itself, at 96 dpi (100 %)
#   wine-prefix.sh DPI    a copy of it at another display scale, in
#                         "$WINEPREFIX-DPI" (the tests at 120, 144 and 192 dpi)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wine-env.sh"
# Bump when the settings below change, so existing prefixes pick them up.
settings_version=3
marker="$WINEPREFIX/.calorix-settings-$settings_version"

if [[ ! -f "$marker" ]]; then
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
  # Wine draws the caption buttons with the Marlett font, as Windows does;
  # Wine ships one, but a new prefix does not have it.
  cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  wineserver --wait || true
  rm -f "$WINEPREFIX"/.calorix-settings-*
  touch "$marker"
fi

[[ $# -eq 0 ]] && exit 0
dpi="$1"
scaled="$WINEPREFIX-$dpi"
[[ -f "$scaled/.calorix-settings-$settings_version" ]] && exit 0
echo "Creating Wine prefix at $dpi dpi in $scaled ..."
wineserver --wait || true
rm -rf "$scaled"
cp -a "$WINEPREFIX" "$scaled"
rm -f "$scaled"/.calorix-settings-*
WINEPREFIX="$scaled" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
  /d "$dpi" /f >/dev/null 2>&1
WINEPREFIX="$scaled" wineserver --wait || true
touch "$scaled/.calorix-settings-$settings_version"
