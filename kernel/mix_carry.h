#pragma once

// The application mix's carry chains: big-integer multiplication, a row of
// multiply-adds at a time (MULX with two carry chains, ADCX and ADOX, where
// the CPU has BMI2 and ADX; else MUL and ADC), schoolbook with one
// Karatsuba level above it. Portable but for mix_carry_adx.cpp.

#include <cstddef>
#include <cstdint>
#include <span>

namespace load::mix::carry {

// r[0..n) += a * b[0..n); the carry word out of r[n - 1]. `n` a multiple of
// four, at least four.
using AddMul = std::uint64_t (*)(std::uint64_t* r, const std::uint64_t* b, std::size_t n,
                                 std::uint64_t a);
std::uint64_t AddMulPlain(std::uint64_t* r, const std::uint64_t* b, std::size_t n, std::uint64_t a);
std::uint64_t AddMulAdx(std::uint64_t* r, const std::uint64_t* b, std::size_t n, std::uint64_t a);

// The product of `a` and `b`, n words each (n a multiple of eight), into
// `r` (2n words): schoolbook on the halves, one Karatsuba level above;
// `scratch` holds 3n + 1 words.
void Multiply(AddMul addMul, std::span<const std::uint64_t> a, std::span<const std::uint64_t> b,
              std::span<std::uint64_t> r, std::span<std::uint64_t> scratch);
// The same by schoolbook alone.
void Schoolbook(AddMul addMul, std::span<const std::uint64_t> a, std::span<const std::uint64_t> b,
                std::span<std::uint64_t> r);

// The number's value modulo the prime 2^61 - 1; and the product of two such.
inline constexpr std::uint64_t kResidueModulus = (std::uint64_t{1} << 61) - 1;
std::uint64_t Residue(std::span<const std::uint64_t> words);
std::uint64_t ResidueProduct(std::uint64_t a, std::uint64_t b);

}  // namespace load::mix::carry
