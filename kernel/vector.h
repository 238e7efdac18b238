#pragma once

// The heavy load of vorlakv.exe: fused multiply-adds (or multiplies and
// adds, on CPUs without FMA) on the widest vector registers the launcher
// chose, enough independent chains to keep every unit busy, each pass
// checked bit for bit against values known before the run
// (vector_table.h). Portable across systems; x86-64 only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "KernelExitCode.h"
#include "VectorSet.h"
#include "load.h"

namespace load {

// What vorlakv.exe's arguments ask for.
struct VectorRun {
  std::int32_t minutes = 0;
  vectorset::Set set = vectorset::Set::Sse2;
};

// Exactly two arguments: the duration as the sieve kernels take their one
// ("-5"), then the set ("avx2"). Refused for anything else; a set that
// `cpu` cannot run is refused with SetNotSupported.
std::variant<VectorRun, kernel::ExitCode> VectorArguments(std::span<const std::string> arguments,
                                                          const vectorset::CpuReadings& cpu);

// Floating-point operations of one pass in `set`, a multiply-add counted as two.
std::uint64_t FlopsPerPass(vectorset::Set set);

// A bit of an element's end to flip before the check: the tests' stand-in
// for a core that errs.
struct Flip {
  int element = 0;
  int bit = 0;
};

// One pass in `set`, which the CPU must be able to run: every chain from
// its start for the table's steps, with the rounding and denormal modes set
// as the table assumes, then the check of every element's end, bit for bit.
// False when any bit is wrong.
bool CheckedVectorPass(vectorset::Set set, std::optional<Flip> flip = std::nullopt);

// The heavy load as the kernel's shell runs it.
class VectorLoad : public Load {
 public:
  std::variant<std::int32_t, kernel::ExitCode> Accept(
      std::span<const std::string> arguments) override;
  bool Pass() override { return CheckedVectorPass(set_); }
  [[nodiscard]] std::uint64_t FlopsPerPass() const override { return load::FlopsPerPass(set_); }

 private:
  vectorset::Set set_ = vectorset::Set::Sse2;
};

}  // namespace load
