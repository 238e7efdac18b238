// The heavy load's round in AVX-512F (compiled with -mavx512f alone): a
// fused multiply-add on eight doubles a step.

#include <immintrin.h>

#include "vector_round.h"
#include "vector_rounds.h"

namespace load {

int RoundAvx512(double* end) {
  return RunRound<__m512d, kAvx512Round>(
      end, [](const double* p) { return _mm512_loadu_pd(p); },
      [](double* p, __m512d x) { _mm512_storeu_pd(p, x); },
      [](__m512d x, __m512d c) { return _mm512_fmadd_pd(x, x, c); });
}

}  // namespace load
