#!/usr/bin/env bash
# Creates the project-local Wine prefix once; quiet and quick when it exists.
#   wine-prefix.sh            the prefix itself, at 96 dpi (100 %)
#   wine-prefix.sh DPI        a copy of it at another display scale, in
#                             "$WINEPREFIX-DPI" (the tests at 96, 120, 144
#                             and 192 dpi)
#   wine-prefix.sh NAME       a copy of it as it is, in "$WINEPREFIX-NAME"
#                             (a prefix for each further desktop the tests
#                             drive windows on)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wine-env.sh"
# Bump when the settings below change, so existing prefixes pick them up.
settings_version=3
marker="$WINEPREFIX/.calorix-settings-$settings_version"
# Two scripts may ask for the prefix at once (the copies are made side by
# side); the first creates it, the others wait for it.
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$(dirname "$WINEPREFIX")/.$(basename "$WINEPREFIX").lock"
flock 9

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
flock -u 9

[[ $# -eq 0 ]] && exit 0
name="$1"
copy="$WINEPREFIX-$name"
[[ -f "$copy/.calorix-settings-$settings_version" ]] && exit 0
echo "Creating Wine prefix $name in $copy ..."
flock -s 9
wineserver --wait || true
rm -rf "$copy"
cp -a "$WINEPREFIX" "$copy"
flock -u 9
rm -f "$copy"/.calorix-settings-*
if [[ "$name" =~ ^[0-9]+$ ]]; then
  WINEPREFIX="$copy" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
    /d "$name" /f >/dev/null 2>&1
  WINEPREFIX="$copy" wineserver --wait || true
fi
touch "$copy/.calorix-settings-$settings_version"
