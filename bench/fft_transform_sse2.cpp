// The FFT load's transform alone in this set, compiled with its flags alone.

#include "fft_sse2.h"

#include "fft_set.h"

namespace bench {

const load::FftTransformOps& FftTransformOpsSse2() {
  return load::kFftTransformOps<load::FftSse2Vector>;
}

}  // namespace bench
