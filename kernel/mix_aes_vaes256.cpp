// AES-128 in CTR mode by VAES on 256-bit registers: two blocks a register,
// four registers in flight. Compiled with -mavx2 -mvaes and called only
// where CPUID says VAES and the mix may use AVX2.

#include <immintrin.h>

#include "mix_aes.h"

namespace load::mix::aes {

void CtrVaes256(const Keys& keys, std::uint64_t nonce, std::uint64_t first, const std::uint8_t* in,
                std::uint8_t* out, std::size_t blocks) {
  __m256i k[11];
  for (int r = 0; r < 11; ++r) {
    k[r] = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(keys.round[r])));
  }
  constexpr std::size_t kRegisters = 4;
  const auto n = static_cast<long long>(nonce);
  const auto f = static_cast<long long>(first);
  __m256i counter = _mm256_set_epi64x(f + 1, n, f, n);
  const __m256i step = _mm256_set_epi64x(2, 0, 2, 0);
  std::size_t i = 0;
  for (; i + 2 * kRegisters <= blocks; i += 2 * kRegisters) {
    __m256i b[kRegisters];
    for (auto& block : b) {
      block = _mm256_xor_si256(counter, k[0]);
      counter = _mm256_add_epi64(counter, step);
    }
    for (int r = 1; r < 10; ++r) {
      for (auto& block : b) block = _mm256_aesenc_epi128(block, k[r]);
    }
    for (std::size_t j = 0; j < kRegisters; ++j) {
      const auto* from = reinterpret_cast<const __m256i*>(in + 16 * (i + 2 * j));
      _mm256_storeu_si256(
          reinterpret_cast<__m256i*>(out + 16 * (i + 2 * j)),
          _mm256_xor_si256(_mm256_aesenclast_epi128(b[j], k[10]), _mm256_loadu_si256(from)));
    }
  }
  // What is left, a block at a time in the low half.
  for (; i < blocks; ++i) {
    __m128i block = _mm_set_epi64x(f + static_cast<long long>(i), n);
    __m256i wide = _mm256_xor_si256(_mm256_castsi128_si256(block), k[0]);
    for (int r = 1; r < 10; ++r) wide = _mm256_aesenc_epi128(wide, k[r]);
    block = _mm256_castsi256_si128(_mm256_aesenclast_epi128(wide, k[10]));
    const auto* from = reinterpret_cast<const __m128i*>(in + 16 * i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i),
                     _mm_xor_si128(block, _mm_loadu_si128(from)));
  }
}

}  // namespace load::mix::aes
