#pragma once

// The FFT load's transform without its checks and carries, in each set, for
// the benchmark that weighs it against FFTW: each set's table is made in a
// file of its own, compiled with that set's flags alone, as the kernel's are.

#include "VectorSet.h"
#include "fft_ops.h"

namespace bench {

const load::FftTransformOps& FftTransformOpsOf(vectorset::Set set);

const load::FftTransformOps& FftTransformOpsSse2();
const load::FftTransformOps& FftTransformOpsAvx2();
const load::FftTransformOps& FftTransformOpsAvx512();

}  // namespace bench
