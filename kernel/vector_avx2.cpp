// The heavy load's round in AVX2 with FMA3 (compiled with -mavx2 -mfma
// alone): a fused multiply-add a step.

#include <immintrin.h>

#include "vector_round.h"
#include "vector_rounds.h"

namespace load {

int RoundAvx2(double* end) {
  return RunRound<__m256d, kAvx2Round>(
      end, [](const double* p) { return _mm256_loadu_pd(p); },
      [](double* p, __m256d x) { _mm256_storeu_pd(p, x); },
      [](__m256d x, __m256d c) { return _mm256_fmadd_pd(x, x, c); });
}

}  // namespace load
