// The FFT load's work in AVX2 with FMA3 (fft_avx2.h), compiled with -mavx2
// -mfma alone.

#include "fft_avx2.h"

#include "fft_set.h"

namespace load {

const FftOps& FftOpsAvx2() { return kFftOps<FftAvx2Vector>; }

}  // namespace load
