#!/usr/bin/env bash
# The release is the same bits wherever and whenever it is built: the
# sources are copied into two folders (one deep, with blanks in its path),
# the release is built in each with scripts/dist.sh a few seconds apart, and
# every file of the two dist/ folders must be identical. The PE time stamps
# and the zip's entries must carry the commit's time; the programs' headers
# must name Windows 7 (6.1) as the least they run on; and the zip must hold
# the programs and a LIESMICH.txt that Notepad shows right on every Windows.
# Usage: reproducible_test.sh <source root>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
src="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

epoch="$(git -C "$src" log -1 --format=%ct)"
first="$work/a"
second="$work/another place/with a longer path/calorix"
for copy in "$first" "$second"; do copy_sources "$src" "$copy"; done

build() {
  echo "Building the release in $1"
  (cd "$1" && SOURCE_DATE_EPOCH="$epoch" scripts/dist.sh >"$work/build.log" 2>&1) || {
    tail -30 "$work/build.log"
    exit 1
  }
}
build "$first"
sleep 2  # a different second on the clock for the second build
build "$second"

status=0
for file in calorix3.exe vorlak1.exe vorlak2.exe vorlakv.exe LIESMICH.txt calorix3.zip SHA256SUMS; do
  if cmp -s "$first/dist/$file" "$second/dist/$file"; then
    echo "same:    $file  $(sha256sum <"$first/dist/$file" | cut -c1-16)..."
  else
    echo "DIFFERS: $file"
    status=1
  fi
done

python3 - "$first/dist" "$epoch" <<'PYTHON' || status=1
import struct, sys, time, zipfile
folder, epoch = sys.argv[1], int(sys.argv[2])
ok = True
for name in ("calorix3.exe", "vorlak1.exe", "vorlak2.exe", "vorlakv.exe"):
    data = open(f"{folder}/{name}", "rb").read()
    header = struct.unpack_from("<I", data, 0x3C)[0]
    stamp = struct.unpack_from("<I", data, header + 8)[0]
    if stamp != epoch:
        print(f"{name}: PE time stamp {stamp}, not the commit's {epoch}")
        ok = False
    # The optional header follows the 4-byte signature and the 20-byte file header.
    optional = header + 24
    os_version = struct.unpack_from("<HH", data, optional + 40)
    subsystem_version = struct.unpack_from("<HH", data, optional + 48)
    if os_version != (6, 1) or subsystem_version != (6, 1):
        print(f"{name}: operating system {os_version}, subsystem {subsystem_version}, not 6.1")
        ok = False
# A zip entry's time is stored in steps of two seconds.
stamp = time.gmtime(epoch)
expected = (*stamp[:5], stamp[5] - stamp[5] % 2)
with zipfile.ZipFile(f"{folder}/calorix3.zip") as archive:
    names = [entry.filename for entry in archive.infolist()]
    if names != ["calorix3.exe", "vorlak1.exe", "vorlak2.exe", "vorlakv.exe", "LIESMICH.txt"]:
        print(f"zip entries {names}")
        ok = False
    # UTF-8 with a byte order mark, every line ended by CR LF.
    readme = archive.read("LIESMICH.txt")
    if not readme.startswith(b"\xef\xbb\xbf"):
        print("LIESMICH.txt: no UTF-8 byte order mark")
        ok = False
    try:
        text = readme[3:].decode("utf-8")
    except UnicodeDecodeError as error:
        print(f"LIESMICH.txt: not UTF-8: {error}")
        text, ok = "", False
    if text.count("\n") == 0 or text.count("\n") != text.count("\r\n") or \
            text.count("\r") != text.count("\r\n") or not text.endswith("\r\n"):
        print("LIESMICH.txt: not every line ends with CR LF")
        ok = False
    if "ä" not in text or "ü" not in text:
        print("LIESMICH.txt: its umlauts are lost")
        ok = False
    for entry in archive.infolist():
        if entry.date_time != expected:
            print(f"zip entry {entry.filename}: time {entry.date_time}, not {expected}")
            ok = False
        if archive.read(entry.filename) != open(f"{folder}/{entry.filename}", "rb").read():
            print(f"zip entry {entry.filename} differs from the file")
            ok = False
print("times: the commit's" if ok else "times: WRONG")
sys.exit(0 if ok else 1)
PYTHON
exit $status
