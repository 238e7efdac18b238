#!/usr/bin/env bash
# Builds and runs the application mix's speed benchmark natively against
# the libraries that do the same work (Debian's libssl-dev, libgmp-dev,
# libisal-dev and liblz4-dev, installed here; the benchmark only, never a
# release): each part in each way this CPU runs, in turns with its
# yardstick on one CPU. The kernel's code is built as the release builds it
# (-O3, each way's file with its instructions' flags alone).
#
# One line a part, way and size: PART WAY SIZE OURS UNIT YARDSTICK THEIRS
# share R (the part's rate over its yardstick's).
#
# Usage: bench/mix_rate.sh [seconds a line] [--cpu N]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh libssl-dev libgmp-dev libisal-dev liblz4-dev
out="$root/build/bench-native"
mkdir -p "$out"
flags=(-O3 -DNDEBUG -std=c++20 -ffp-contract=off -I"$root/kernel" -I"$root/common")
objects=()
for source in kernel/mix_*.cpp common/VectorSet.cpp bench/mix_rate.cpp; do
  # The same flags as the build's: kernel/CMakeLists.txt names them.
  extra=()
  case "$source" in
    *mix_carry_adx.cpp) extra=(-mbmi2 -madx) ;;
    *mix_aes_ni.cpp) extra=(-maes -msse4.1) ;;
    *mix_aes_vaes256.cpp) extra=(-mavx2 -maes -mvaes) ;;
    *mix_aes_vaes512.cpp) extra=(-mavx512f -maes -mvaes) ;;
    *mix_crc_sse42.cpp) extra=(-msse4.2) ;;
    *mix_crc_clmul.cpp) extra=(-mpclmul -msse4.1) ;;
    *mix_crc_vpclmul256.cpp) extra=(-mavx2 -mpclmul -mvpclmulqdq) ;;
    *mix_crc_vpclmul512.cpp) extra=(-mavx512f -mpclmul -mvpclmulqdq) ;;
    *mix_sha_ni.cpp) extra=(-msha -msse4.1) ;;
    *mix_gather_avx2.cpp | *mix_ntt_avx2.cpp) extra=(-mavx2) ;;
    *mix_gather_avx512.cpp) extra=(-mavx512f -mavx512bw) ;;
    *mix_gather_vbmi.cpp) extra=(-mavx512f -mavx512bw -mavx512vbmi) ;;
    *mix_ntt_avx512.cpp) extra=(-mavx512f) ;;
    *mix_ntt_ifma.cpp) extra=(-mavx512f -mavx512ifma) ;;
  esac
  object="$out/$(basename "${source%.cpp}")-${source%%/*}.o"
  g++ "${flags[@]}" "${extra[@]}" -c "$source" -o "$object" &
  objects+=("$object")
done
wait
g++ -o "$out/mix_rate" "${objects[@]}" -lcrypto -lgmp -lisal -llz4
exec "$out/mix_rate" "$@"
