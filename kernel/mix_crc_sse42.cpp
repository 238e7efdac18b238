// CRC32C by the CRC32 instruction: three streams of a third of the data at
// once (the instruction's latency is three times its throughput), their
// registers joined by shifting. Compiled with -msse4.2 and called only
// where CPUID says SSE4.2.

#include <immintrin.h>

#include <cstring>

#include "mix_crc.h"

namespace load::mix::crc {

std::uint32_t UpdateCrc32(std::uint32_t crc, const std::uint8_t* data, std::size_t n) {
  const std::size_t third = n / 3 & ~std::size_t{7};
  std::uint64_t a = crc;
  if (third >= 64) {
    std::uint64_t b = 0;
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < third; i += 8) {
      std::uint64_t wa = 0;
      std::uint64_t wb = 0;
      std::uint64_t wc = 0;
      std::memcpy(&wa, data + i, 8);
      std::memcpy(&wb, data + third + i, 8);
      std::memcpy(&wc, data + 2 * third + i, 8);
      a = _mm_crc32_u64(a, wa);
      b = _mm_crc32_u64(b, wb);
      c = _mm_crc32_u64(c, wc);
    }
    a = Shift(Shift(static_cast<std::uint32_t>(a), third) ^ static_cast<std::uint32_t>(b), third) ^
        static_cast<std::uint32_t>(c);
    data += 3 * third;
    n -= 3 * third;
  }
  for (; n >= 8; data += 8, n -= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, data, 8);
    a = _mm_crc32_u64(a, word);
  }
  auto r = static_cast<std::uint32_t>(a);
  for (; n > 0; ++data, --n) r = _mm_crc32_u8(r, *data);
  return r;
}

std::uint32_t CrcCrc32(const std::uint8_t* data, std::size_t n) {
  return ~UpdateCrc32(0xFFFFFFFFU, data, n);
}

}  // namespace load::mix::crc
