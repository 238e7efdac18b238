#!/usr/bin/env bash
# Builds and runs the FFT kernel's speed benchmark natively against FFTW
# (Debian's libfftw3-dev, installed here; the benchmark only, never a
# release): for each set this CPU runs, each length of the kernel's table,
# its transform alone, its whole checked squaring and FFTW's complex forward
# and inverse of the same n/2 points (FFTW_PATIENT, its wisdom kept in
# build/bench-native/fftw-wisdom so that it plans once) in turns on one CPU.
# The kernel's code is built as the release builds it (-O3, each set's file
# with its set's flags alone).
#
# One line a length: LENGTH BYTES LEVEL transform US squaring US fftw US
# share transform R squaring R (microseconds a squaring, FFTW's a pair; the
# shares FFTW's time over the kernel's), then for each set
# "lowest: transform R, squaring R (SET, CPU N)".
#
# Usage: bench/fft_rate.sh [seconds a length] [--cpu N] [set ...]
# On the CPU taskset gives it (taskset -c 3 bench/fft_rate.sh), else the one
# --cpu names, else the first it may use.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh libfftw3-dev
out="$root/build/bench-native"
mkdir -p "$out"
flags=(-O3 -DNDEBUG -std=c++20 -ffp-contract=off -I"$root/kernel" -I"$root/common" -I"$root/bench")
objects=()
for source in kernel/fft.cpp kernel/fft_plan.cpp kernel/fft_lengths.cpp kernel/fft_sse2.cpp \
              kernel/load.cpp common/VectorSet.cpp common/Utils.cpp kernel/fft_avx2.cpp \
              kernel/fft_avx512.cpp bench/fft_transform.cpp bench/fft_transform_sse2.cpp \
              bench/fft_transform_avx2.cpp bench/fft_transform_avx512.cpp bench/fft_rate.cpp; do
  extra=()
  case "$source" in
    *_avx2.cpp) extra=(-mavx2 -mfma) ;;
    *_avx512.cpp) extra=(-mavx512f) ;;
  esac
  object="$out/$(basename "${source%.cpp}")-${source%%/*}.o"
  g++ "${flags[@]}" "${extra[@]}" -c "$source" -o "$object" &
  objects+=("$object")
done
wait
g++ -o "$out/fft_rate" "${objects[@]}" -lfftw3
CALORIX_FFTW_WISDOM="$out/fftw-wisdom" exec "$out/fft_rate" "$@"
