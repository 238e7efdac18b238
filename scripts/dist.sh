#!/usr/bin/env bash
# Leaves the release files in dist/: the launcher, the kernel under its two
# names, a zip of the three for Windows users, and SHA256SUMS.
#
# The release is reproducible: any clean clone of the same commit, in any
# folder, at any time, gives the same bits. Times come from the commit
# (SOURCE_DATE_EPOCH, taken from git unless it is set), the build path stays
# out of the binaries, and the zip has a fixed order, time and permissions.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh

if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
  SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null)" || {
    echo "dist: not a git checkout; set SOURCE_DATE_EPOCH to the commit's time" >&2
    exit 1
  }
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C

# A clean build every time: the linker writes the time stamp only when it links.
rm -rf build/release
cmake --preset release >/dev/null
cmake --build --preset release --target calorix3 vorlak
bin="$root/build/release/bin"
rm -rf dist
mkdir -p dist
files=(calorix3.exe vorlak1.exe vorlak2.exe)
for exe in "${files[@]}"; do
  # Symbols are of no use to users and make up most of the file.
  x86_64-w64-mingw32-strip -o "dist/$exe" "$bin/$exe"
done
python3 scripts/make-zip.py dist/calorix3.zip "${files[@]/#/dist/}"
(cd dist && sha256sum "${files[@]}" calorix3.zip >SHA256SUMS)
ls -l dist
cat dist/SHA256SUMS
