// The FFT load's work in AVX-512 (fft_avx512.h), compiled with -mavx512f
// alone.

#include "fft_avx512.h"

#include "fft_set.h"

namespace load {

const FftOps& FftOpsAvx512() { return kFftOps<FftAvx512Vector>; }

}  // namespace load
