// The FFT load's work in SSE2 (fft_sse2.h), which every x86-64 CPU runs.

#include "fft_sse2.h"

#include "fft_set.h"

namespace load {

const FftOps& FftOpsSse2() { return kFftOps<FftSse2Vector>; }

}  // namespace load
