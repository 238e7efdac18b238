// AES-128 in CTR mode by AES-NI: eight blocks in flight, so that the unit's
// latency is covered; and AESDEC for the check of a sample. Compiled with
// -maes and called only where CPUID says AES-NI.

#include <immintrin.h>

#include "mix_aes.h"

namespace load::mix::aes {

void CtrNi(const Keys& keys, std::uint64_t nonce, std::uint64_t first, const std::uint8_t* in,
           std::uint8_t* out, std::size_t blocks) {
  __m128i k[11];
  for (int r = 0; r < 11; ++r)
    k[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(keys.round[r]));
  constexpr std::size_t kLanes = 8;
  __m128i counter = _mm_set_epi64x(static_cast<long long>(first), static_cast<long long>(nonce));
  const __m128i step = _mm_set_epi64x(1, 0);
  std::size_t i = 0;
  for (; i + kLanes <= blocks; i += kLanes) {
    __m128i b[kLanes];
    for (std::size_t j = 0; j < kLanes; ++j) {
      b[j] = _mm_xor_si128(counter, k[0]);
      counter = _mm_add_epi64(counter, step);
    }
    for (int r = 1; r < 10; ++r) {
      for (auto& block : b) block = _mm_aesenc_si128(block, k[r]);
    }
    for (std::size_t j = 0; j < kLanes; ++j) {
      const auto* from = reinterpret_cast<const __m128i*>(in + 16 * (i + j));
      auto* to = reinterpret_cast<__m128i*>(out + 16 * (i + j));
      _mm_storeu_si128(to, _mm_xor_si128(_mm_aesenclast_si128(b[j], k[10]), _mm_loadu_si128(from)));
    }
  }
  for (; i < blocks; ++i) {
    __m128i block = _mm_xor_si128(counter, k[0]);
    counter = _mm_add_epi64(counter, step);
    for (int r = 1; r < 10; ++r) block = _mm_aesenc_si128(block, k[r]);
    const auto* from = reinterpret_cast<const __m128i*>(in + 16 * i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i),
                     _mm_xor_si128(_mm_aesenclast_si128(block, k[10]), _mm_loadu_si128(from)));
  }
}

void DecryptNi(const Keys& keys, const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
  // The equivalent inverse cipher's keys: the last first, the inner ones
  // through InvMixColumns.
  __m128i k[11];
  k[0] = _mm_load_si128(reinterpret_cast<const __m128i*>(keys.round[10]));
  for (int r = 1; r < 10; ++r) {
    k[r] = _mm_aesimc_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(keys.round[10 - r])));
  }
  k[10] = _mm_load_si128(reinterpret_cast<const __m128i*>(keys.round[0]));
  for (std::size_t i = 0; i < count; ++i) {
    __m128i block =
        _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i)), k[0]);
    for (int r = 1; r < 10; ++r) block = _mm_aesdec_si128(block, k[r]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), _mm_aesdeclast_si128(block, k[10]));
  }
}

}  // namespace load::mix::aes
