/*
 * Maps a vector set to its transform table, returned by reference.
 */
#include "fft_transform.h"

namespace bench {

const load::FftTransformOps& FftTransformOpsOf(vectorset::Set set) {
  switch (set) {
    case vectorset::Set::Avx512:
      return FftTransformOpsAvx512();
    case vectorset::Set::Avx2:
      return FftTransformOpsAvx2();
    // Any other set, Avx included, gets the SSE2 table.
    default:
      return FftTransformOpsSse2();
  }
}

}  // namespace bench
