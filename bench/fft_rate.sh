#!/usr/bin/env bash
# Builds and runs the FFT kernel's speed benchmark natively against FFTW
# (Debian's libfftw3-dev, installed here; the benchmark only, never a
# release): for each set this CPU runs, each length of the kernel's table,
# the kernel's squarings and FFTW's measured plans of the same transform in
# turns on one CPU, in GFLOP/s counted the same way for both. The kernel's
# code is built as the release builds it (-O3, each set's file with its
# set's flags alone).
# Usage: bench/fft_rate.sh [seconds a length] [set ...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh libfftw3-dev
out="$root/build/bench-native"
mkdir -p "$out"
flags=(-O3 -DNDEBUG -std=c++20 -ffp-contract=off -I"$root/kernel" -I"$root/common")
objects=()
for source in kernel/fft.cpp kernel/fft_sse2.cpp kernel/load.cpp common/VectorSet.cpp \
              common/Utils.cpp kernel/fft_avx2.cpp kernel/fft_avx512.cpp bench/fft_rate.cpp; do
  extra=()
  case "$source" in
    *fft_avx2.cpp) extra=(-mavx2 -mfma) ;;
    *fft_avx512.cpp) extra=(-mavx512f) ;;
  esac
  object="$out/$(basename "${source%.cpp}").o"
  g++ "${flags[@]}" "${extra[@]}" -c "$source" -o "$object"
  objects+=("$object")
done
g++ -o "$out/fft_rate" "${objects[@]}" -lfftw3
exec "$out/fft_rate" "$@"
