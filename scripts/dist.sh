#!/usr/bin/env bash
# Leaves the release files in dist/: the launcher, the kernel under its two
# names, and a zip of the three for Windows users.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target calorix3 vorlak
bin="$root/build/windows/bin"
rm -rf dist
mkdir -p dist
for exe in calorix3.exe vorlak1.exe vorlak2.exe; do
  # Symbols are of no use to users and make up most of the file.
  x86_64-w64-mingw32-strip -o "dist/$exe" "$bin/$exe"
done
(cd dist && zip -q -X calorix3.zip calorix3.exe vorlak1.exe vorlak2.exe)
ls -l dist
