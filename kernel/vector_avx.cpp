// The heavy load's round in AVX (compiled with -mavx alone): a multiply and
// an add a step, each rounded, for the CPUs with AVX and no FMA.

#include <immintrin.h>

#include "vector_round.h"
#include "vector_rounds.h"

namespace load {

int RoundAvx(double* end) {
  return RunRound<__m256d, kAvxRound>(
      end, [](const double* p) { return _mm256_loadu_pd(p); },
      [](double* p, __m256d x) { _mm256_storeu_pd(p, x); },
      [](__m256d x, __m256d c) { return _mm256_add_pd(_mm256_mul_pd(x, x), c); });
}

}  // namespace load
