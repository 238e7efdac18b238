// The FFT load's transform alone in this set, compiled with its flags alone.

#include "fft_avx512.h"

#include "fft_set.h"

namespace bench {

const load::FftTransformOps& FftTransformOpsAvx512() {
  return load::kFftTransformOps<load::FftAvx512Vector>;
}

}  // namespace bench
