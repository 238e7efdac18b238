# Sourced: points Wine at the project-local prefix and keeps it quiet.
# WINEPREFIX may be set by the caller; the default lives in the Windows build folder.
: "${WINEPREFIX:=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/windows/wineprefix}"
export WINEPREFIX
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko install prompts: nothing here needs .NET or the HTML
# engine. Nor Wine's HID and USB bus drivers: they poll for game pads and USB
# devices at a few per cent of a CPU all the time, which nothing here uses and
# which the load kernels would otherwise lose.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winebus.sys,wineusb.sys=d}"
# For the DLL planting tests: these DLLs are looked for as Windows does, in
# the program's own folder first (native first). A planted DLL that crashes
# a program must not leave Wine's debugger waiting.
if [[ -n "${CALORIX_NATIVE_FIRST:-}" ]]; then
  WINEDLLOVERRIDES+=";$CALORIX_NATIVE_FIRST=n,b;winedbg.exe=d"
fi
