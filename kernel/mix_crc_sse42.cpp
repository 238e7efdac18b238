// CRC32C by the CRC32 instruction: blocks of three streams at once (the
// instruction's latency is three times its throughput), their registers
// joined by shifting each by a table. Compiled with -msse4.2 and called only
// where CPUID says SSE4.2.

#include <immintrin.h>

#include <cstring>

#include "mix_crc.h"

namespace load::mix::crc {

std::uint32_t UpdateCrc32(std::uint32_t crc, const std::uint8_t* data, std::size_t n) {
  std::uint64_t a = crc;
  if (n >= 3 * kStream) {
    const ShiftBy& byOne = ShiftByStream();
    const ShiftBy& byTwo = ShiftByTwoStreams();
    for (; n >= 3 * kStream; data += 3 * kStream, n -= 3 * kStream) {
      std::uint64_t b = 0;
      std::uint64_t c = 0;
      for (std::size_t i = 0; i < kStream; i += 8) {
        std::uint64_t wa = 0;
        std::uint64_t wb = 0;
        std::uint64_t wc = 0;
        std::memcpy(&wa, data + i, 8);
        std::memcpy(&wb, data + kStream + i, 8);
        std::memcpy(&wc, data + 2 * kStream + i, 8);
        a = _mm_crc32_u64(a, wa);
        b = _mm_crc32_u64(b, wb);
        c = _mm_crc32_u64(c, wc);
      }
      a = byTwo(static_cast<std::uint32_t>(a)) ^ byOne(static_cast<std::uint32_t>(b)) ^
          static_cast<std::uint32_t>(c);
    }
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
