#!/usr/bin/env bash
# Leaves the release files in dist/: the launcher, the kernel under its two
# names, the vector kernel, the FFT kernel, the memory kernel, a zip of them for Windows users, and SHA256SUMS.
#
# The release is reproducible: any clean clone of the same commit, in any
# folder, at any time, gives the same bits. Times come from the commit
# (SOURCE_DATE_EPOCH, taken from git unless it is set), the build path stays
# out of the binaries, and the zip has a fixed order, time and permissions.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/release-lib.sh
scripts/install-deps.sh
release_environment

# A clean build every time: the linker writes the time stamp only when it links.
rm -rf build/release
cmake --preset release >/dev/null
cmake --build --preset release --target calorix3 vorlak vorlakv vorlakf vorlakm vorlaka
bin="$root/build/release/bin"
rm -rf dist
release_strip "$bin" dist
release_zip_and_sums dist
ls -l dist
cat dist/SHA256SUMS
