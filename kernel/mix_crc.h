#pragma once

// The application mix's CRC: CRC32C two independent ways that must agree,
// by the CRC32 instruction (three streams at once, joined by shifting their
// registers) and by carry-less-multiply folding (PCLMULQDQ, or VPCLMULQDQ
// on 256- or 512-bit registers), each fold's last 16 bytes taken by a
// table; on a CPU without them, by eight tables at once and by one.
// Portable but for the files of each set.

#include <cstddef>
#include <cstdint>

namespace load::mix::crc {

// The CRC32C register after `n` bytes more, reflected and without the
// inversions (as the CRC32 instruction steps it).
using Update = std::uint32_t (*)(std::uint32_t crc, const std::uint8_t* data, std::size_t n);
std::uint32_t UpdateByte(std::uint32_t crc, const std::uint8_t* data, std::size_t n);
std::uint32_t UpdateSliced(std::uint32_t crc, const std::uint8_t* data, std::size_t n);
std::uint32_t UpdateCrc32(std::uint32_t crc, const std::uint8_t* data, std::size_t n);

// The register `crc` followed by `bytes` zero bytes: crc times x^(8 bytes)
// modulo the polynomial.
std::uint32_t Shift(std::uint32_t crc, std::size_t bytes);
// The same for a fixed number of bytes, a byte of the register at a time
// (the product is linear in the register): what joins the CRC32 way's
// streams.
class ShiftBy {
 public:
  explicit ShiftBy(std::size_t bytes);
  [[nodiscard]] std::uint32_t operator()(std::uint32_t crc) const {
    return t_[0][crc & 0xFF] ^ t_[1][crc >> 8 & 0xFF] ^ t_[2][crc >> 16 & 0xFF] ^ t_[3][crc >> 24];
  }

 private:
  std::uint32_t t_[4][256];
};
// The CRC32 way's block: three streams of kStream bytes each.
inline constexpr std::size_t kStream = 256;
const ShiftBy& ShiftByStream();
const ShiftBy& ShiftByTwoStreams();

// The CRC32C of data (the register starts all ones and ends inverted).
using Crc = std::uint32_t (*)(const std::uint8_t* data, std::size_t n);
std::uint32_t CrcSliced(const std::uint8_t* data, std::size_t n);
std::uint32_t CrcByte(const std::uint8_t* data, std::size_t n);
std::uint32_t CrcCrc32(const std::uint8_t* data, std::size_t n);
std::uint32_t CrcFold128(const std::uint8_t* data, std::size_t n);
std::uint32_t CrcFold256(const std::uint8_t* data, std::size_t n);
std::uint32_t CrcFold512(const std::uint8_t* data, std::size_t n);

// The pair of constants that folds 128 bits forward by `bits` bits: the low
// half's multiplier x^(bits + 32) and the high half's x^(bits - 32), each
// modulo the polynomial, reflected and shifted left by one.
struct Fold {
  std::uint64_t low;
  std::uint64_t high;
};
Fold FoldBy(unsigned bits);
// The folds the folding ways use, worked out once.
struct Folds {
  Fold by128, by256, by384, by512, by768, by1024, by1536, by2048;
};
const Folds& TheFolds();
// The end of a fold: the 16 bytes left and the tail, by a table.
std::uint32_t FinishFold(const std::uint8_t folded[16], const std::uint8_t* tail, std::size_t n);

}  // namespace load::mix::crc
