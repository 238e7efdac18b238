#pragma once

// A part of the application mix: one kind of work as applications do it
// (carry chains, AES, CRC, SHA-256, decompression, gathers and permutes, an
// integer transform), in each of the ways this CPU runs it (its
// instructions, its vector width), every result checked. Portable: no
// platform headers; the ways that need an instruction set have a file of
// their own, compiled for it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "MixWays.h"
#include "VectorSet.h"
#include "mix_data.h"

namespace load::mix {

// The parts, in the order the channel and the launcher number them.
using Part = mixway::Part;
inline constexpr int kParts = mixway::kParts;

// Which check found a wrong result (Known, TwoWays, RoundTrip).
using Check = mixway::Check;

// A wrong result: which check, at which size of the part (its words, bytes,
// points), and what was found where what was expected (a digest, a CRC, a
// residue, a word).
struct Fault {
  Check check = Check::TwoWays;
  std::uint32_t size = 0;
  std::uint64_t found = 0;
  std::uint64_t expected = 0;
};

// For the tests: called between the work and its check with the data that
// the check covers, so that a bit turned there shows what the check finds.
using Tamper = std::function<void(std::span<std::uint8_t>)>;

// What the mix may use on this CPU: the widest vector set chosen, and the
// units beyond it.
struct Units {
  vectorset::Set set = vectorset::Set::Sse2;
  vectorset::CpuReadings cpu;
  [[nodiscard]] bool Avx2() const { return set >= vectorset::Set::Avx2; }
  [[nodiscard]] bool Avx512() const { return set >= vectorset::Set::Avx512; }
};

class MixPart {
 public:
  virtual ~MixPart() = default;
  // The ways it runs here (mixway names them); at least one.
  [[nodiscard]] virtual const std::vector<mixway::Way>& Ways() const = 0;
  // How many sizes its known answers have.
  [[nodiscard]] virtual int Sizes() const = 0;
  // The fixed start `start` at size `size`, in way `way`, against the
  // table's answer (and the part's own checks).
  virtual std::optional<Fault> Known(int way, int size, int start,
                                     const Tamper* tamper = nullptr) = 0;
  // A round of new data from `rng`, in way `way`, checked in itself.
  virtual std::optional<Fault> Round(int way, Rng& rng, const Tamper* tamper = nullptr) = 0;
};

// Each part, in the order of Part, with the ways `units` allow.
std::vector<std::unique_ptr<MixPart>> MakeParts(const Units& units);

// One part each, for the tests and the benchmark.
std::unique_ptr<MixPart> MakeCarryPart(const Units& units);
std::unique_ptr<MixPart> MakeAesPart(const Units& units);
std::unique_ptr<MixPart> MakeCrcPart(const Units& units);
std::unique_ptr<MixPart> MakeShaPart(const Units& units);
std::unique_ptr<MixPart> MakeLzPart(const Units& units);
std::unique_ptr<MixPart> MakeGatherPart(const Units& units);
std::unique_ptr<MixPart> MakeNttPart(const Units& units);

}  // namespace load::mix
