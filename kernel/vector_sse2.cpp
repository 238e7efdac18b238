// The heavy load's round in SSE2, which every x86-64 CPU has: a multiply
// and an add a step, each rounded.

#include <immintrin.h>

#include "vector_round.h"
#include "vector_rounds.h"

namespace load {

int RoundSse2(double* end) {
  return RunRound<__m128d, kSse2Round>(
      end, [](const double* p) { return _mm_loadu_pd(p); },
      [](double* p, __m128d x) { _mm_storeu_pd(p, x); },
      [](__m128d x, __m128d c) { return _mm_add_pd(_mm_mul_pd(x, x), c); });
}

}  // namespace load
