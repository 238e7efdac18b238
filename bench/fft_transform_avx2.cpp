// The FFT load's transform alone in this set, compiled with its flags alone.

#include "fft_avx2.h"

#include "fft_set.h"

namespace bench {

const load::FftTransformOps& FftTransformOpsAvx2() {
  return load::kFftTransformOps<load::FftAvx2Vector>;
}

}  // namespace bench
