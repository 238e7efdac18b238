#include "vector.h"

#include <xmmintrin.h>

#include <array>
#include <cstring>
#include <span>

#include "vector_rounds.h"
#include "vector_table.h"

namespace load {

namespace {

// MXCSR: every exception masked, round to nearest, denormals kept as they
// are (no flush to zero, no denormals read as zero): IEEE 754 arithmetic,
// which the table was worked out in. No value of a chain is a denormal, so
// this costs no speed.
constexpr unsigned kIeeeMxcsr = 0x1F80;

using Round = int (*)(double*);

Round RoundOf(vectorset::Set set) {
  switch (set) {
    case vectorset::Set::Avx512:
      return RoundAvx512;
    case vectorset::Set::Avx2:
      return RoundAvx2;
    case vectorset::Set::Avx:
      return RoundAvx;
    case vectorset::Set::Sse2:
      break;
  }
  return RoundSse2;
}

bool Fused(vectorset::Set set) {
  return set == vectorset::Set::Avx2 || set == vectorset::Set::Avx512;
}

int ElementsOf(vectorset::Set set) {
  switch (set) {
    case vectorset::Set::Avx512:
      return kAvx512Round.Elements();
    case vectorset::Set::Avx2:
      return kAvx2Round.Elements();
    case vectorset::Set::Avx:
      return kAvxRound.Elements();
    case vectorset::Set::Sse2:
      break;
  }
  return kSse2Round.Elements();
}

}  // namespace

std::variant<VectorRun, kernel::ExitCode> VectorArguments(std::span<const std::string> arguments,
                                                          const vectorset::CpuReadings& cpu) {
  if (arguments.size() != 2) return kernel::ExitCode::Refused;
  const auto minutes = DurationFromArguments(arguments.first(1));
  const auto set = vectorset::FromArgument(std::string_view(arguments[1]));
  if (!minutes || !set) return kernel::ExitCode::Refused;
  if (!vectorset::CanRun(cpu, *set)) return kernel::ExitCode::SetNotSupported;
  return VectorRun{*minutes, *set};
}

std::uint64_t FlopsPerPass(vectorset::Set set) {
  return std::uint64_t{2} * static_cast<std::uint64_t>(ElementsOf(set)) * table::kSteps;
}

bool CheckedVectorPass(vectorset::Set set, std::optional<Flip> flip) {
  _mm_setcsr(kIeeeMxcsr);
  alignas(64) std::array<double, table::kElements> end{};
  const auto elements = static_cast<std::size_t>(RoundOf(set)(end.data()));
  // Bit for bit, with no early way out: a NaN or a negative zero is as
  // wrong as any other bit.
  const std::span<const std::uint64_t> expected(Fused(set) ? table::kFusedEnd
                                                           : table::kSeparateEnd);
  std::uint64_t difference = 0;
  for (std::size_t e = 0; e < elements; ++e) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &end.at(e), sizeof(bits));
    if (flip && static_cast<std::size_t>(flip->element) == e) {
      bits ^= std::uint64_t{1} << flip->bit;
    }
    difference |= bits ^ expected[e];
  }
  return difference == 0;
}

std::variant<std::int32_t, kernel::ExitCode> VectorLoad::Accept(
    std::span<const std::string> arguments) {
  const auto run = VectorArguments(arguments, vectorset::ReadCpu());
  if (const auto* refused = std::get_if<kernel::ExitCode>(&run)) return *refused;
  set_ = std::get<VectorRun>(run).set;
  return std::get<VectorRun>(run).minutes;
}

}  // namespace load
